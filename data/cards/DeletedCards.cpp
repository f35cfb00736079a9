/*
 * Moves cards out of the stored tables into kept ones under a numbered batch, lists them, brings
 * them back and in the end purges them. A row of EXCLUSAO holds a batch's time and reason, and its
 * LOTE ties together the kept rows of three tables. bringBack copies chosen cards back,
 * renumbering where the old number is taken. purgeDeletedCards removes old batches in small
 * transactions on its own connection, and PurgeRun gives such work a stoppable thread. The moving
 * functions open no transaction, so their steps stand or fall together only inside one the caller
 * holds.
 */
#include "data/cards/DeletedCards.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <thread>

#include "data/EngineError.h"
#include "data/OperatorMessage.h"
#include "data/TableShape.h"
#include "data/cards/Backups.h"
#include "data/sqlite/Connection.h"
#include "data/sqlite/SqlText.h"
#include "data/sqlite/Statement.h"
#include "data/sqlite/Transaction.h"

namespace data {

using namespace std::chrono;

// The text is stored in MOTIVO by newBatch and read back as it stands by keptBatches, so a changed
// wording shows only on batches made afterwards.
const char* reasonText(DeletionReason reason) {
    switch (reason) {
        case DeletionReason::Deleted:
            return "excluído";
        case DeletionReason::Cleared:
            return "zerado";
        case DeletionReason::Corrected:
            return "corrigido";
        case DeletionReason::Replaced:
            return "substituído na importação";
    }
    return "excluído";
}

// Year first and zero-padded, so that comparing two of these texts also compares their times. The
// queries on EXCLUIDA_EM rely on this; another format would break both the listing and the purge.
std::string deletionTimeText(local_seconds time) {
    return formatLocalTime(time, "%Y-%m-%d %H:%M:%S");
}

// The one cutoff for listing and purging: keptBatches takes times at or after it,
// purgeDeletedCards those before it, so with the same arguments no batch is both. With now at
// 2024-03-31 10:00:00 and 30 days it is 2024-03-01 10:00:00.
std::string keptSinceText(local_seconds now, int days) {
    return deletionTimeText(now - std::chrono::days{days});
}

// Worked out once per table, under the upper-case name, and then shared. The reference returned
// stays valid after the lock is released, because a std::map does not move its entries and none is
// erased here. A table the program does not declare gives an empty list.
const std::vector<std::string>& keptColumns(std::string_view keptTable) {
    static std::mutex made;
    static std::map<std::string, std::vector<std::string>> columns;
    const std::lock_guard lock(made);
    const std::string key = upperAscii(keptTable);
    if (const auto it = columns.find(key); it != columns.end()) {
        return it->second;
    }
    std::vector<std::string> names;
    if (const DeclaredTable* table = programTable(keptTable)) {
        for (const DeclaredColumn& c : table->columns) {
            // LOTE exists only on the kept side, and the statements supply it themselves as ?1.
            if (!equalsIgnoreCase(c.name, "LOTE")) {
                names.push_back(c.name);
            }
        }
    }
    return columns.emplace(key, std::move(names)).first->second;
}

namespace {

// A stored table and the table that keeps what is removed of it.
struct KeptPair {
    const char* stored;
    const char* kept;
};
// Days first: a card's days and year go before the card.
constexpr KeptPair kKept[] = {
    {"CARTAO_DIA", "CARTAO_DIA_EXCLUIDO"},
    {"CARTAO", "CARTAO_EXCLUIDO"},
    {"FICHA", "FICHA_EXCLUIDA"},
};

std::string joined(const std::vector<std::string>& names, std::string_view prefix = {}) {
    std::string text;
    for (const std::string& name : names) {
        if (!text.empty()) {
            text += ", ";
        }
        text += std::string(prefix) + name;
    }
    return text;
}

// The columns moved between a stored table and its kept table: the kept table's, those the
// stored table has (a card table made by hand may lack the columns the program never uses).
std::vector<std::string> movedColumns(Connection& connection, const KeptPair& pair) {
    const auto& present = connection.Columns(pair.stored).fields->byName;
    std::vector<std::string> names;
    for (const std::string& name : keptColumns(pair.kept)) {
        if (present.count(lowerAscii(name))) {
            names.push_back(name);
        }
    }
    return names;
}

// The statements of one connection that move cards between the stored and the kept tables,
// made from the program's own column names, prepared once and kept for the connection's life.
struct FileStatements {
    std::string keep[3];       // INSERT INTO <kept> SELECT ?1 (lote), ... WHERE CONTROLE = ?2
    std::string remove[3];     // DELETE FROM <stored> WHERE CONTROLE = ?1
    std::string restore[3];    // INSERT INTO <stored> SELECT ... ?3 (number) ... ?1, ?2
    std::string unkeep[3];     // DELETE FROM <kept> WHERE LOTE = ?1 AND CONTROLE = ?2
    std::string keepAll[3];    // INSERT INTO <kept> SELECT ?1, ... FROM <stored>
    std::string removeAll[3];  // DELETE FROM <stored>
};

// Made afresh for each use: the texts are cheap, and follow the columns the connection's FICHA
// has.
FileStatements statements(Connection& connection) {
    FileStatements s;
    for (int i = 0; i < 3; ++i) {
        const KeptPair& pair = kKept[i];
        const std::vector<std::string> columns = movedColumns(connection, pair);
        const std::string list = joined(columns);
        const std::string stored = pair.stored;
        const std::string kept = pair.kept;
        s.keepAll[i] =
            "INSERT INTO " + kept + " (LOTE, " + list + ") SELECT ?1, " + list + " FROM " + stored;
        s.keep[i] = s.keepAll[i] + " WHERE CONTROLE = ?2";
        s.removeAll[i] = "DELETE FROM " + stored;
        s.remove[i] = s.removeAll[i] + " WHERE CONTROLE = ?1";
        std::string values;
        // On the way back CONTROLE is replaced by ?3, the number the card is to get, while ?2
        // still finds it under its old one. Columns CONTROLE, NOME, MES give "SELECT ?3, NOME,
        // MES".
        for (const std::string& c : columns) {
            values += std::string(values.empty() ? "" : ", ") +
                      (equalsIgnoreCase(c, "CONTROLE") ? "?3" : c);
        }
        s.restore[i] = "INSERT INTO " + stored + " (" + list + ") SELECT " + values + " FROM " +
                       kept + " WHERE LOTE = ?1 AND CONTROLE = ?2";
        s.unkeep[i] = "DELETE FROM " + kept + " WHERE LOTE = ?1 AND CONTROLE = ?2";
    }
    return s;
}

// Binds the values in order from ?1 and steps to the end, dropping any rows. The reset leaves a
// cached statement ready for its next use, also when a step throws.
void run(Statement& statement, std::initializer_list<Value> values) {
    StatementReset reset(statement);
    int i = 0;
    for (const Value& v : values) {
        statement.Bind(++i, v);
    }
    while (statement.Step()) {
    }
}

// The rowid of the new row serves as the batch's LOTE, so it must be read before anything else is
// inserted on this connection.
std::int64_t newBatch(Connection& connection, DeletionReason reason, local_seconds now) {
    Statement& insert =
        connection.Cached("INSERT INTO EXCLUSAO (EXCLUIDA_EM, MOTIVO) VALUES (?1, ?2)");
    run(insert, {deletionTimeText(now), std::string(reasonText(reason))});
    return connection.LastInsertRowid();
}

void dropBatch(Connection& connection, std::int64_t lote) {
    run(connection.Cached("DELETE FROM EXCLUSAO WHERE LOTE = ?1"), {lote});
}

}  // namespace

// Returns the new batch's LOTE, or 0 when nothing was kept. A number without a row in FICHA is
// skipped, and so is one given twice: by its second turn the card has been removed.
std::int64_t keepCards(Connection& connection, const std::vector<std::int64_t>& controles,
                       DeletionReason reason, local_seconds now) {
    if (controles.empty()) {
        return 0;
    }
    const FileStatements s = statements(connection);
    const std::int64_t lote = newBatch(connection, reason, now);
    Statement& stored = connection.Cached("SELECT 1 FROM FICHA WHERE CONTROLE = ?1");
    int kept = 0;
    for (const std::int64_t controle : controles) {
        {
            // This block ends the look at FICHA before the card's row is deleted, and leaves the
            // statement ready to be bound for the next number.
            StatementReset reset(stored);
            stored.Bind(1, controle);
            if (!stored.Step()) {
                continue;
            }
        }
        // All three copies are made before the first removal, since each copy reads the stored
        // rows that the second loop deletes.
        for (int i = 0; i < 3; ++i) {
            run(connection.Cached(s.keep[i]), {lote, controle});
        }
        for (int i = 0; i < 3; ++i) {
            run(connection.Cached(s.remove[i]), {controle});
        }
        ++kept;
    }
    // The batch had to exist first to give the copies their LOTE; if no card was found, its row is
    // taken back.
    if (kept == 0) {
        dropBatch(connection, lote);
        return 0;
    }
    return lote;
}

// Like keepCards, but each table is moved whole by one statement. Returns the number of cards, not
// the LOTE.
std::int64_t keepEveryCard(Connection& connection, DeletionReason reason, local_seconds now) {
    const FileStatements s = statements(connection);
    const std::int64_t lote = newBatch(connection, reason, now);
    std::int64_t cards = 0;
    for (int i = 0; i < 3; ++i) {
        Statement keep(connection, s.keepAll[i]);
        keep.Bind(1, lote);
        keep.Step();
        // Changes() tells of the latest statement only, so it is read right after the copy of
        // FICHA; the counts for days and years are not wanted.
        if (i == 2) {
            cards = connection.Changes();
        }
    }
    for (int i = 0; i < 3; ++i) {
        Statement(connection, s.removeAll[i]).Step();
    }
    if (cards == 0) {
        dropBatch(connection, lote);
    }
    return cards;
}

// Newest batch first, by LOTE. A batch without a kept card is left out, as there is nothing in it
// to bring back.
std::vector<DeletedBatch> keptBatches(Connection& connection, local_seconds now, int days) {
    Statement& read = connection.Cached(
        "SELECT e.LOTE, e.EXCLUIDA_EM, e.MOTIVO, "
        "(SELECT count(*) FROM FICHA_EXCLUIDA f WHERE f.LOTE = e.LOTE) "
        "FROM EXCLUSAO e WHERE e.EXCLUIDA_EM >= ?1 ORDER BY e.LOTE DESC");
    StatementReset reset(read);
    read.Bind(1, keptSinceText(now, days));
    std::vector<DeletedBatch> batches;
    while (read.Step()) {
        DeletedBatch b;
        b.lote = read.ColumnInt64(0);
        const Value when = read.ColumnValue(1);
        const Value why = read.ColumnValue(2);
        b.excluidaEm = std::holds_alternative<std::string>(when) ? std::get<std::string>(when) : "";
        b.motivo = std::holds_alternative<std::string>(why) ? std::get<std::string>(why) : "";
        b.cards = read.ColumnInt64(3);
        if (b.cards > 0) {
            batches.push_back(std::move(b));
        }
    }
    return batches;
}

namespace {

std::string textOf(const Statement& row, int column) {
    const Value v = row.ColumnValue(column);
    return std::holds_alternative<std::string>(v) ? std::get<std::string>(v) : "";
}

// Whether the batch is still the one listed: there, and of the time the list showed.
bool sameBatch(Connection& connection, const BringBackChoice& choice) {
    Statement& batch = connection.Cached("SELECT EXCLUIDA_EM FROM EXCLUSAO WHERE LOTE = ?1");
    StatementReset reset(batch);
    batch.Bind(1, choice.lote);
    return batch.Step() && textOf(batch, 0) == choice.excluidaEm;
}

}  // namespace

// One page of a batch, in order of CONTROLE. The next page starts after the last number seen, not
// at an offset: when a page ends at 250, the caller passes 250. Cards leaving the batch in between
// therefore shift nothing.
std::vector<DeletedCard> keptCardsOf(Connection& connection, std::int64_t lote, std::int64_t after,
                                     int limit) {
    Statement& read = connection.Cached(
        "SELECT CONTROLE, NOME, MES FROM FICHA_EXCLUIDA WHERE LOTE = ?1 AND CONTROLE > ?2 "
        "ORDER BY CONTROLE LIMIT ?3");
    StatementReset reset(read);
    read.Bind(1, lote);
    read.Bind(2, after);
    read.Bind(3, std::int64_t{limit});
    std::vector<DeletedCard> cards;
    while (read.Step()) {
        cards.push_back({lote, read.ColumnInt64(0), textOf(read, 1), textOf(read, 2)});
    }
    return cards;
}

// Works batch by batch: settles which numbers are meant, reads those still kept, restores the ones
// whose number is free, then renumbers the rest. A card no longer kept is counted as absent and
// does not hold up the others.
BringBackResult bringBack(Connection& connection, const std::vector<BringBackChoice>& chosen) {
    const FileStatements s = statements(connection);
    Statement& card =
        connection.Cached("SELECT NOME, MES FROM FICHA_EXCLUIDA WHERE LOTE = ?1 AND CONTROLE = ?2");
    Statement& taken = connection.Cached("SELECT 1 FROM FICHA WHERE CONTROLE = ?1");
    Statement& highest = connection.Cached("SELECT coalesce(max(CONTROLE), 0) FROM FICHA");
    BringBackResult result;
    // Only the list of cards told is capped at kTold; the counters go on counting past it.
    const auto tell = [&](BroughtBack b) {
        if (result.told.size() < BringBackResult::kTold) {
            result.told.push_back(std::move(b));
        }
    };
    for (const BringBackChoice& choice : chosen) {
        std::vector<std::int64_t> numbers;
        const bool listedBatch = sameBatch(connection, choice);
        // With `all` set, choice.cards holds the exceptions: a batch of 1, 2 and 3 with 2 listed
        // gives 1 and 3. If the batch is no longer the one listed, the numbers stay empty and
        // nothing is counted as absent, for the cards meant are unknown.
        if (choice.all && listedBatch) {
            std::vector<std::int64_t> except = choice.cards;
            // binary_search below needs the exceptions in ascending order.
            std::sort(except.begin(), except.end());
            Statement& all = connection.Cached(
                "SELECT CONTROLE FROM FICHA_EXCLUIDA WHERE LOTE = ?1 ORDER BY CONTROLE");
            StatementReset reset(all);
            all.Bind(1, choice.lote);
            while (all.Step()) {
                const std::int64_t n = all.ColumnInt64(0);
                if (!std::binary_search(except.begin(), except.end(), n)) {
                    numbers.push_back(n);
                }
            }
        } else if (!choice.all) {
            numbers = choice.cards;
            std::sort(numbers.begin(), numbers.end());
        }
        std::vector<BroughtBack> cards;
        for (const std::int64_t from : numbers) {
            BroughtBack b;
            b.from = from;
            bool kept = false;
            if (listedBatch) {
                StatementReset reset(card);
                card.Bind(1, choice.lote);
                card.Bind(2, from);
                if (card.Step()) {
                    kept = true;
                    b.nome = textOf(card, 0);
                    b.mes = textOf(card, 1);
                }
            }
            if (kept) {
                cards.push_back(std::move(b));
            } else {
                ++result.absent;
                tell(std::move(b));
            }
        }
        // Moves one card back under b.to, which must be set by then. The kept rows go last, since
        // the restoring statements read them.
        const auto restore = [&](const BroughtBack& b) {
            // Days or a year left under the number by a card removed outside the program
            // belong to no stored card: they make way.
            run(connection.Cached(s.remove[0]), {b.to});
            run(connection.Cached(s.remove[1]), {b.to});
            // The card first, then its year and days.
            for (int i = 2; i >= 0; --i) {
                run(connection.Cached(s.restore[i]), {choice.lote, b.from, b.to});
            }
            for (int i = 0; i < 3; ++i) {
                run(connection.Cached(s.unkeep[i]), {choice.lote, b.from});
            }
        };
        // Those whose own number is free first, so that no card renumbered takes the number of
        // another card of the batch.
        for (BroughtBack& b : cards) {
            StatementReset reset(taken);
            taken.Bind(1, b.from);
            if (!taken.Step()) {
                b.to = b.from;
            }
        }
        for (const BroughtBack& b : cards) {
            if (b.to != 0) {
                restore(b);
            }
        }
        for (BroughtBack& b : cards) {
            if (b.to == 0) {
                // Read anew for each card, because the one restored before it has raised the
                // maximum: two cards to renumber over a highest of 10 become 11 and 12.
                StatementReset reset(highest);
                highest.Step();
                b.to = highest.ColumnInt64(0) + 1;
                ++result.renumbered;
                restore(b);
            }
            ++result.brought;
            tell(b);
        }
        // A batch emptied by this loses its row; one with cards left keeps it, so they can still
        // be brought back later.
        run(connection.Cached("DELETE FROM EXCLUSAO WHERE LOTE = ?1 AND NOT EXISTS "
                              "(SELECT 1 FROM FICHA_EXCLUIDA WHERE LOTE = ?1)"),
            {choice.lote});
    }
    return result;
}

// Both calls are guarded because an exception leaving a thread's function ends the whole program.
// A failure of the work becomes text in the outcome, and `done` is still called.
PurgeRun::PurgeRun(std::function<PurgeOutcome(const std::atomic<bool>& stop)> work,
                   std::function<void(const PurgeOutcome&)> done)
    : thread_([this, work = std::move(work), done = std::move(done)] {
          PurgeOutcome outcome;
          try {
              outcome = work(stop_);
          } catch (const std::exception& e) {
              outcome.failure = e.what();
          }
          // Also marked as stopped when the stop came too late for the work to notice it.
          outcome.stopped = outcome.stopped || stop_.load();
          try {
              if (done) {
                  done(outcome);
              }
          } catch (const std::exception&) {
              // Nothing to tell it to: the next start purges again.
          }
          // Set last, after `done` has returned, so that a run still telling its outcome does not
          // count as ended.
          ended_ = true;
      }) {}

// Waits for the work to see the flag and for `done` to return, so it must not run on the purge's
// own thread, which cannot join itself.
PurgeRun::~PurgeRun() {
    stop_ = true;
    if (thread_.joinable()) {
        thread_.join();
    }
}

// Allows one purge at a time per slot: false while the earlier one is running, and also when the
// new thread cannot be started. An ended run is destroyed first, which joins its thread.
bool startPurgeIn(std::unique_ptr<PurgeRun>& slot,
                  std::function<PurgeOutcome(const std::atomic<bool>& stop)> work,
                  std::function<void(const PurgeOutcome&)> done) noexcept {
    try {
        if (slot && !slot->Ended()) {
            return false;
        }
        slot.reset();
        slot = std::make_unique<PurgeRun>(std::move(work), std::move(done));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// ---- The purge ---------------------------------------------------------------------------

void PurgePace::Committed() const {
    if (afterEachCommit) {
        afterEachCommit();
    }
}

// Without a flag the purge cannot be stopped and runs to its end.
bool PurgePace::Stopped() const {
    return stop != nullptr && stop->load();
}

// Sleeps in slices of at most 10 ms, so that a stop is noticed soon even in a long pause. A pause
// of 25 ms takes about three slices: 10, 10 and 5.
void PurgePace::Rest() const {
    const auto until = steady_clock::now() + pause;
    while (!Stopped() && steady_clock::now() < until) {
        std::this_thread::sleep_for(
            std::min<steady_clock::duration>(milliseconds(10), until - steady_clock::now()));
    }
}

// Exceptions do not leave this function: they end up in `failure`, beside the counts of what was
// committed before.
PurgeOutcome purgeDeletedCards(const std::filesystem::path& database, local_seconds now, int days,
                               const PurgePace& pace) {
    PurgeOutcome outcome;
    try {
        const auto connection = Connection::Open(database);
        const std::string nowText = deletionTimeText(now);
        bool ahead = false;
        {
            Statement future(*connection, "SELECT 1 FROM EXCLUSAO WHERE EXCLUIDA_EM > ?1");
            future.Bind(1, nowText);
            ahead = future.Step();
        }
        // A batch dated after now, as when the clock has been set back, would outstay its days. It
        // is dated now instead and gets the full period from here. Looking first spares a write
        // transaction when there is none.
        if (ahead) {
            Transaction redate(*connection);
            Statement update(*connection,
                             "UPDATE EXCLUSAO SET EXCLUIDA_EM = ?1 WHERE EXCLUIDA_EM > ?1");
            update.Bind(1, nowText);
            update.Step();
            redate.Commit();
            pace.Committed();
        }
        // The batches are collected before any is purged, so the reading statement is finished and
        // holds nothing open during the deletes and rests.
        std::vector<std::int64_t> over;
        {
            Statement old(*connection,
                          "SELECT LOTE FROM EXCLUSAO WHERE EXCLUIDA_EM < ?1 ORDER BY LOTE");
            old.Bind(1, keptSinceText(now, days));
            while (old.Step()) {
                over.push_back(old.ColumnInt64(0));
            }
        }
        for (const std::int64_t lote : over) {
            for (const KeptPair& pair : kKept) {
                const std::string kept = pair.kept;
                // The limit sits in a subquery on rowid because a plain DELETE takes a LIMIT only
                // in SQLite builds with that option switched on.
                Statement some(*connection, "DELETE FROM " + kept +
                                                " WHERE rowid IN (SELECT rowid FROM " + kept +
                                                " WHERE LOTE = ?1 LIMIT ?2)");
                for (;;) {
                    // Looked at between transactions only. What was committed stays removed, and
                    // the batch's row in EXCLUSAO is still there, so the next purge finds the
                    // batch again and goes on with it.
                    if (pace.Stopped()) {
                        outcome.stopped = true;
                        return outcome;
                    }
                    int removed = 0;
                    {
                        Transaction step(*connection);
                        StatementReset reset(some);
                        some.Bind(1, lote);
                        some.Bind(2, std::int64_t{pace.rowsPerTransaction});
                        some.Step();
                        removed = connection->Changes();
                        step.Commit();
                        pace.Committed();
                    }
                    outcome.rows += removed;
                    // Fewer rows than the limit means the table has no more of this batch. With
                    // 500 per step, 1200 rows go as 500, 500 and 200; exactly 1000 take a third
                    // step that removes 0.
                    if (removed < pace.rowsPerTransaction) {
                        break;
                    }
                    // The rest falls after the commit, with no transaction open, so other
                    // connections can write in the meantime.
                    pace.Rest();
                }
            }
            // The batch's row goes after its kept rows, as it is what leads a later purge to them.
            Transaction last(*connection);
            Statement drop(*connection,
                           "DELETE FROM EXCLUSAO WHERE LOTE = ?1 AND NOT EXISTS "
                           "(SELECT 1 FROM FICHA_EXCLUIDA WHERE LOTE = ?1)");
            drop.Bind(1, lote);
            drop.Step();
            last.Commit();
            pace.Committed();
            ++outcome.batches;
            pace.Rest();
        }
    } catch (const std::exception& e) {
        outcome.failure = operatorMessage(e);
    }
    return outcome;
}

}  // namespace data
