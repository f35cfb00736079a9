/*
 * Moves cards out of the stored tables into kept tables, lists them, brings them back and finally
 * deletes the old ones. A batch row in exclusao carries the number lote, and the rows kept in the
 * three other tables refer to it. The SQL is put together from column lists that movedColumns
 * builds, so the two sides of a move name their columns in the same order. Keeping and bringing
 * back rely on a transaction the caller has begun, with the lock on exclusao taken before cards
 * are touched. The purge opens its own connection and commits in small steps.
 */
#include "data/cards/PgDeletedCards.h"

#include <algorithm>

#include "data/EngineError.h"
#include "data/OperatorMessage.h"
#include "data/pg/PgConnection.h"
#include "data/pg/PgDatabase.h"
#include "data/pg/PgTransaction.h"
#include "data/sqlite/SqlText.h"

namespace data {

using namespace std::chrono;

namespace {

// A stored table and the table that keeps what is removed of it, days first: a card's days and
// year go before the card, and come back after it.
struct KeptPair {
    const char* stored;
    // Passed as written to keptColumns; where keepEveryCard and bringBack put it into SQL, it goes
    // through lowerAscii first.
    const char* kept;
};
constexpr KeptPair kDays{"cartao_dia", "CARTAO_DIA_EXCLUIDO"};
constexpr KeptPair kYear{"cartao", "CARTAO_EXCLUIDO"};
constexpr KeptPair kCard{"ficha", "FICHA_EXCLUIDA"};

// A column as both sides name it in SQL: the stored table's (as the server spells it) and the
// kept table's (the program's own name, unquoted, as the tool made the table).
struct Moved {
    // Differs from the kept name only for FICHA, whose columns are looked up in the server's own
    // description of the table.
    std::string stored;
    std::string kept;
    // Marks the card's number, the one column that bringBack does not copy but takes from the new
    // numbering.
    bool controle = false;
};

// The columns moved between a stored table and its kept table. FICHA's are those it has of the
// kept table's (one made by hand may lack the columns the program never uses); the other
// tables are the tool's own.
std::vector<Moved> movedColumns(pg::PgDatabase& database, const KeptPair& pair) {
    std::vector<Moved> moved;
    // This compares pointers, not text: a pair counts as the card's when it is kCard or a copy of
    // it, since a copy keeps the same pointer.
    const pg::ServerTable* card = pair.stored == kCard.stored ? &database.Table("FICHA") : nullptr;
    for (const std::string& name : keptColumns(pair.kept)) {
        Moved m{name, name, equalsIgnoreCase(name, "CONTROLE")};
        if (card != nullptr) {
            const auto& byName = card->fields->byName;
            const auto it = byName.find(lowerAscii(name));
            if (it == byName.end()) {
                // A column FICHA lacks is left out of both sides, so the lists stay equal in
                // length and their values stay under the right names.
                continue;
            }
            m.stored = card->columns[static_cast<std::size_t>(it->second)];
        }
        moved.push_back(std::move(m));
    }
    return moved;
}

std::string storedTable(pg::PgDatabase& database, const KeptPair& pair) {
    return pair.stored == kCard.stored ? database.Table("FICHA").identifier : pair.stored;
}

// The prefix is repeated before each name: NOME and MES with "f." give "f.NOME, f.MES". The order
// is that of the vector, so a stored list and a kept list made from the same vector match position
// by position.
std::string list(const std::vector<Moved>& columns, bool stored, std::string_view prefix = {}) {
    std::string text;
    for (const Moved& c : columns) {
        text += (text.empty() ? "" : ", ") + std::string(prefix) + (stored ? c.stored : c.kept);
    }
    return text;
}

// Finds how the server spells the card's number in FICHA, for the conditions written against that
// table. The year and day tables are addressed by the plain name controle.
std::string storedKey(const std::vector<Moved>& columns) {
    for (const Moved& c : columns) {
        if (c.controle) {
            return c.stored;
        }
    }
    return "controle";
}

// Whole numbers as a server array, "{1,2,3}".
std::string arrayOf(const std::vector<std::int64_t>& numbers) {
    // No numbers give "{}", an empty array, and = ANY of it matches no row: a choice that names no
    // card therefore finds none.
    std::string text = "{";
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        text += (i ? "," : "") + std::to_string(numbers[i]);
    }
    return text + "}";
}

// stoll throws on text that does not start with a number, so the queries read through here turn a
// missing maximum or batch into 0 with coalesce.
std::int64_t number(const pg::PgResult& r, int row, int column) {
    return std::stoll(std::string(r.Text(row, column)));
}

}  // namespace

void lockDeletedCards(pg::PgConnection& server) {
    // This mode conflicts with itself and with the lock an INSERT, UPDATE or DELETE takes, while
    // plain SELECTs go on reading. The server refuses LOCK TABLE outside a transaction block, so
    // the caller must have begun one.
    server.Exec("LOCK TABLE exclusao IN SHARE ROW EXCLUSIVE MODE");
}

// One statement: FICHA's rows deleted and their values kept, then, for the cards that were
// there, their year and their days; the batch is made only when some card was.
std::int64_t keepCards(pg::PgDatabase& database, const std::vector<std::int64_t>& controles,
                       DeletionReason reason, local_seconds now) {
    // Without this an empty list would still run the whole statement, only to delete nothing and
    // make no batch.
    if (controles.empty()) {
        return 0;
    }
    pg::PgConnection& server = database.Server();
    const std::vector<Moved> card = movedColumns(database, kCard);
    const std::vector<Moved> year = movedColumns(database, kYear);
    const std::vector<Moved> days = movedColumns(database, kDays);
    const std::string key = storedKey(card);
    // The parts of one WITH statement share a snapshot and do not see each other's changes to the
    // tables, so the deleted rows travel only through RETURNING: f feeds e, kf, c and d. An
    // aggregate without GROUP BY gives a row even for an empty table, so HAVING is what prevents a
    // batch when f is empty. With 7 as the highest lote the new one is 8, and with no batch at all
    // it is 1. The inserting parts run to their end although the last SELECT reads only e.
    const std::string sql =
        "WITH f AS (DELETE FROM " + storedTable(database, kCard) + " WHERE " + key +
        " = ANY($1::bigint[]) RETURNING " + list(card, true) +
        "), e AS (INSERT INTO exclusao (lote, excluida_em, motivo) "
        "SELECT coalesce(max(lote), 0) + 1, $2, $3 FROM exclusao HAVING EXISTS (SELECT 1 FROM f) "
        "RETURNING lote), "
        "kf AS (INSERT INTO ficha_excluida (lote, " +
        list(card, false) + ") SELECT e.lote, " + list(card, true, "f.") +
        " FROM f, e RETURNING 1), "
        "c AS (DELETE FROM cartao WHERE controle IN (SELECT f." +
        key + " FROM f) RETURNING " + list(year, true) +
        "), "
        "kc AS (INSERT INTO cartao_excluido (lote, " +
        list(year, false) + ") SELECT e.lote, " + list(year, true, "c.") +
        " FROM c, e), "
        "d AS (DELETE FROM cartao_dia WHERE controle IN (SELECT f." +
        key + " FROM f) RETURNING " + list(days, true) +
        "), "
        "kd AS (INSERT INTO cartao_dia_excluido (lote, " +
        list(days, false) + ") SELECT e.lote, " + list(days, true, "d.") +
        " FROM d, e) "
        "SELECT coalesce((SELECT lote FROM e), 0)";
    const pg::PgResult kept = server.ExecCached(
        sql, {arrayOf(controles), deletionTimeText(now), std::string(reasonText(reason))});
    // This is the number of the new batch, or 0 when none of the cards was stored, whereas
    // keepEveryCard returns a count of cards.
    return number(kept, 0, 0);
}

// The batch first (none for an empty table), then the days and the years, each moved by one
// statement that deletes them and keeps what it deleted, so that days another transaction
// writes meanwhile (a finalize's second try, which writes no FICHA row) are either kept or left
// stored, never deleted unkept; then the cards, with the two plain statements, which see the
// same rows: no other transaction changes FICHA while the caller holds the counter's row.
std::int64_t keepEveryCard(pg::PgDatabase& database, DeletionReason reason, local_seconds now) {
    pg::PgConnection& server = database.Server();
    const std::string ficha = storedTable(database, kCard);
    const pg::PgResult batch = server.ExecCached(
        "INSERT INTO exclusao (lote, excluida_em, motivo) "
        "SELECT coalesce(max(lote), 0) + 1, $1, $2 FROM exclusao "
        "HAVING EXISTS (SELECT 1 FROM " +
            ficha + ") RETURNING lote",
        {deletionTimeText(now), std::string(reasonText(reason))});
    // HAVING gave no row because FICHA is empty; days and years that may still be stored are left
    // where they are.
    if (batch.Rows() == 0) {
        return 0;
    }
    const std::string lote(batch.Text(0, 0));
    for (const KeptPair& pair : {kDays, kYear}) {
        const std::vector<Moved> columns = movedColumns(database, pair);
        server.ExecCached("WITH gone AS (DELETE FROM " + storedTable(database, pair) +
                              " RETURNING " + list(columns, true) + ") INSERT INTO " +
                              lowerAscii(pair.kept) + " (lote, " + list(columns, false) +
                              ") SELECT $1::integer, " + list(columns, true) + " FROM gone",
                          {lote});
    }
    const std::vector<Moved> card = movedColumns(database, kCard);
    // Copies straight from FICHA, so it must run before the DELETE below; the count of inserted
    // rows is the function's result.
    const long cards =
        server
            .ExecCached("INSERT INTO ficha_excluida (lote, " + list(card, false) +
                            ") SELECT $1::integer, " + list(card, true) + " FROM " + ficha,
                        {lote})
            .AffectedRows();
    server.ExecCached("DELETE FROM " + ficha);
    return cards;
}

std::vector<DeletedBatch> keptBatches(pg::PgConnection& server, local_seconds now, int days) {
    // The bound is included here and the purge deletes only what is strictly older, so for the
    // same now and days a batch is either listed or due for purging, not both.
    const pg::PgResult rows = server.ExecCached(
        "SELECT e.lote, e.excluida_em, e.motivo, "
        "(SELECT count(*) FROM ficha_excluida f WHERE f.lote = e.lote) "
        "FROM exclusao e WHERE e.excluida_em >= $1 ORDER BY e.lote DESC",
        {keptSinceText(now, days)});
    std::vector<DeletedBatch> batches;
    for (int row = 0; row < rows.Rows(); ++row) {
        DeletedBatch b{number(rows, row, 0), std::string(rows.Text(row, 1)),
                       std::string(rows.Text(row, 2)), number(rows, row, 3)};
        // A batch none of whose cards is left in ficha_excluida is not shown, even while its row
        // in exclusao remains.
        if (b.cards > 0) {
            batches.push_back(std::move(b));
        }
    }
    return batches;
}

// Pages by number rather than by offset, with after itself left out. For cards 3, 5 and 9 and a
// limit of 2, after 0 gives 3 and 5, and after 5 gives 9.
std::vector<DeletedCard> keptCardsOf(pg::PgConnection& server, std::int64_t lote,
                                     std::int64_t after, int limit) {
    const pg::PgResult rows = server.ExecCached(
        "SELECT controle, nome, mes FROM ficha_excluida WHERE lote = $1 AND controle > $2 "
        "ORDER BY controle LIMIT $3",
        {std::to_string(lote), std::to_string(after), std::to_string(limit)});
    std::vector<DeletedCard> cards;
    for (int row = 0; row < rows.Rows(); ++row) {
        cards.push_back({lote, number(rows, row, 0), std::string(rows.Text(row, 1)),
                         std::string(rows.Text(row, 2))});
    }
    return cards;
}

BringBackResult bringBack(pg::PgDatabase& database, const std::vector<BringBackChoice>& chosen) {
    pg::PgConnection& server = database.Server();
    lockDeletedCards(server);
    const std::string ficha = database.Table("FICHA").identifier;
    server.Exec("LOCK TABLE " + ficha + " IN SHARE ROW EXCLUSIVE MODE");
    const std::vector<Moved> card = movedColumns(database, kCard);
    const std::string key = storedKey(card);

    // INSERT INTO <stored> (...) SELECT ... FROM <kept> k JOIN the old and new numbers.
    const auto restore = [&](const KeptPair& pair) {
        const std::vector<Moved> columns = movedColumns(database, pair);
        std::string values;
        for (const Moved& c : columns) {
            // The number comes from the mapping and each other value from the kept row, in the
            // order of the column list of the INSERT.
            values += (values.empty() ? "" : ", ") + (c.controle ? "m.novo" : "k." + c.kept);
        }
        // The two arrays are paired by position: {4,9} and {4,12} store kept card 4 as 4 and kept
        // card 9 as 12. The same pairs serve the card, its year and its days, which keeps them
        // together under the new number.
        return "INSERT INTO " + storedTable(database, pair) + " (" + list(columns, true) +
               ") SELECT " + values + " FROM " + lowerAscii(pair.kept) +
               " k JOIN unnest($2::bigint[], $3::bigint[]) AS m(antigo, novo) "
               "ON k.controle = m.antigo WHERE k.lote = $1";
    };
    const std::string restoreCard = restore(kCard);
    const std::string restoreYear = restore(kYear);
    const std::string restoreDays = restore(kDays);

    BringBackResult result;
    for (const BringBackChoice& choice : chosen) {
        const std::string lote = std::to_string(choice.lote);
        const pg::PgResult batch =
            server.ExecCached("SELECT excluida_em FROM exclusao WHERE lote = $1", {lote});
        // The number alone does not identify a batch: lote is the highest plus 1, so once the
        // highest batch is gone its number is given again. The date must match as well, or the
        // choice brings nothing back.
        const bool listedBatch = batch.Rows() == 1 && batch.Text(0, 0) == choice.excluidaEm;
        // With all set these are the cards to leave out; otherwise they are the cards to bring
        // back. They are sorted for the binary search below.
        std::vector<std::int64_t> wanted = choice.cards;
        std::sort(wanted.begin(), wanted.end());

        // The chosen cards still kept, in number order.
        std::vector<BroughtBack> cards;
        if (listedBatch) {
            const pg::PgResult kept = choice.all
                                          ? server.ExecCached(
                                                "SELECT controle, nome, mes FROM ficha_excluida "
                                                "WHERE lote = $1 ORDER BY controle",
                                                {lote})
                                          : server.ExecCached(
                                                "SELECT controle, nome, mes FROM ficha_excluida "
                                                "WHERE lote = $1 AND controle = ANY($2::bigint[]) "
                                                "ORDER BY controle",
                                                {lote, arrayOf(wanted)});
            for (int row = 0; row < kept.Rows(); ++row) {
                const std::int64_t n = number(kept, row, 0);
                if (choice.all && std::binary_search(wanted.begin(), wanted.end(), n)) {
                    continue;
                }
                // The final 0 means no new number has been given yet; the second numbering loop
                // looks for it.
                cards.push_back(
                    {std::string(kept.Text(row, 1)), std::string(kept.Text(row, 2)), n, 0});
            }
        }
        // Those no longer kept.
        if (!choice.all || !listedBatch) {
            // A choice of all names only its exceptions, so when its batch is gone there are no
            // numbers to count as absent.
            for (const std::int64_t n : choice.all ? std::vector<std::int64_t>{} : wanted) {
                if (std::none_of(cards.begin(), cards.end(),
                                 [&](const BroughtBack& b) { return b.from == n; })) {
                    // The count covers each missing card, while told stops growing at kTold
                    // entries.
                    ++result.absent;
                    if (result.told.size() < BringBackResult::kTold) {
                        result.told.push_back({{}, {}, n, 0});
                    }
                }
            }
        }
        if (cards.empty()) {
            continue;
        }

        // Each its own number when free, else the highest stored plus 1.
        std::vector<std::int64_t> from;
        for (const BroughtBack& b : cards) {
            from.push_back(b.from);
        }
        // Asked again for each batch, so cards brought back by an earlier choice in this
        // transaction count as stored too.
        const pg::PgResult taken = server.Exec(
            "SELECT " + key + " FROM " + ficha + " WHERE " + key + " = ANY($1::bigint[])",
            {arrayOf(from)});
        std::vector<std::int64_t> takenNumbers;
        for (int row = 0; row < taken.Rows(); ++row) {
            takenNumbers.push_back(number(taken, row, 0));
        }
        std::sort(takenNumbers.begin(), takenNumbers.end());
        std::int64_t highest =
            number(server.Exec("SELECT coalesce(max(" + key + "), 0) FROM " + ficha), 0, 0);
        // Those whose own number is free first, so that no card renumbered takes the number of
        // another card of the batch.
        std::vector<std::int64_t> to;
        // Take kept cards 4, 9 and 11 when 9 is stored and the highest stored is 10. This loop
        // keeps 4 and 11 and raises highest to 11; the next gives 9 the number 12. A single pass
        // in order would have given 9 the number 11.
        for (BroughtBack& b : cards) {
            if (!std::binary_search(takenNumbers.begin(), takenNumbers.end(), b.from)) {
                b.to = b.from;
                highest = std::max(highest, b.to);
            }
        }
        for (BroughtBack& b : cards) {
            if (b.to == 0) {
                b.to = ++highest;
                ++result.renumbered;
            }
            // Filled in the order of cards, as from was, because restore pairs the two arrays by
            // position.
            to.push_back(b.to);
            ++result.brought;
            if (result.told.size() < BringBackResult::kTold) {
                result.told.push_back(b);
            }
        }
        const pg::PgParams mapping{lote, arrayOf(from), arrayOf(to)};
        // Days or a year left under a number by a card removed outside the program belong to
        // no stored card: they make way.
        server.ExecCached("DELETE FROM cartao_dia WHERE controle = ANY($1::bigint[])",
                          {arrayOf(to)});
        server.ExecCached("DELETE FROM cartao WHERE controle = ANY($1::bigint[])", {arrayOf(to)});
        server.ExecCached(restoreCard, mapping);
        server.ExecCached(restoreYear, mapping);
        server.ExecCached(restoreDays, mapping);
        // The kept rows still carry the old numbers, hence from and not to. They can go only now,
        // since the three restoring statements read them.
        for (const char* kept : {"cartao_dia_excluido", "cartao_excluido", "ficha_excluida"}) {
            server.Exec(std::string("DELETE FROM ") + kept +
                            " WHERE lote = $1 AND controle = ANY($2::bigint[])",
                        {lote, arrayOf(from)});
        }
        // A batch brought back in part keeps its row: of 5 cards with 2 brought back, 3 are still
        // kept under it.
        server.ExecCached(
            "DELETE FROM exclusao WHERE lote = $1 AND NOT EXISTS "
            "(SELECT 1 FROM ficha_excluida WHERE lote = $1)",
            {lote});
    }
    return result;
}

// ---- The purge ---------------------------------------------------------------------------

PurgeOutcome purgeDeletedCards(const std::string& conninfo, local_seconds now, int days,
                               const PurgePace& pace) {
    PurgeOutcome outcome;
    try {
        pg::PgConnection server(conninfo);
        const std::string nowText = deletionTimeText(now);
        // Looked up without the lock, so that the lock is taken only when some batch is dated
        // after now. Such a batch would otherwise outstay its days; dated now, it starts counting
        // from this run.
        if (server.Exec("SELECT 1 FROM exclusao WHERE excluida_em > $1", {nowText}).Rows() > 0) {
            pg::PgTransaction redate(server);
            lockDeletedCards(server);
            server.Exec("UPDATE exclusao SET excluida_em = $1 WHERE excluida_em > $1", {nowText});
            redate.Commit();
            pace.Committed();
        }
        std::vector<std::string> over;
        {
            const pg::PgResult old =
                server.Exec("SELECT lote FROM exclusao WHERE excluida_em < $1 ORDER BY lote",
                            {keptSinceText(now, days)});
            for (int row = 0; row < old.Rows(); ++row) {
                over.emplace_back(old.Text(row, 0));
            }
        }
        const std::string chunk = std::to_string(pace.rowsPerTransaction);
        for (const std::string& lote : over) {
            // The cards' rows go after their days and years, and the exclusao row last of all, so
            // a run stopped midway leaves the batch to be found again by its date.
            for (const char* kept : {"cartao_dia_excluido", "cartao_excluido", "ficha_excluida"}) {
                // PostgreSQL's DELETE has no LIMIT, so the inner SELECT picks at most $2 rows by
                // ctid, their physical place in the table.
                const std::string sql = std::string("DELETE FROM ") + kept +
                                        " WHERE ctid = ANY(ARRAY(SELECT ctid FROM " + kept +
                                        " WHERE lote = $1 LIMIT $2))";
                for (;;) {
                    // Asked before each transaction begins, so a stop falls between commits and
                    // the outcome still reports the rows removed so far.
                    if (pace.Stopped()) {
                        outcome.stopped = true;
                        return outcome;
                    }
                    // One transaction for each chunk, so the lock is held briefly and other
                    // writers get their turn between chunks.
                    pg::PgTransaction step(server);
                    lockDeletedCards(server);
                    const long removed = server.ExecCached(sql, {lote, chunk}).AffectedRows();
                    step.Commit();
                    pace.Committed();
                    // Added only after the commit, so a step that fails is not counted.
                    outcome.rows += removed;
                    // Fewer rows than asked for means the table has no more of this batch. With
                    // chunks of 500, 1200 rows go as 500, 500 and 200, while exactly 1000 need a
                    // third statement that removes 0.
                    if (removed < pace.rowsPerTransaction) {
                        break;
                    }
                    pace.Rest();
                }
            }
            pg::PgTransaction last(server);
            lockDeletedCards(server);
            server.Exec(
                "DELETE FROM exclusao WHERE lote = $1 AND NOT EXISTS "
                "(SELECT 1 FROM ficha_excluida WHERE lote = $1)",
                {lote});
            last.Commit();
            pace.Committed();
            // Counts batches worked through to the end; one stopped midway adds to rows but not
            // here.
            ++outcome.batches;
            pace.Rest();
        }
    } catch (const std::exception& e) {
        // The failure is reported beside the counts of the steps already committed, which stay in
        // the outcome.
        outcome.failure = operatorMessage(e);
    }
    return outcome;
}

}  // namespace data
