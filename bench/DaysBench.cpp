// What keeping a card's days costs, and its monthly time sheets, each against its floor in the
// same run:
//
// - finalizing a card of 31 saved days through the card store (StoreFinalized: the card's FICHA
//   row, its card-level row and its 31 days in one transaction, rows an earlier card of the
//   number left replaced) against a plain insert of the same rows in one transaction, prepared
//   once: FICHA's row, CARTAO's and the 31 of CARTAO_DIA. On the SQLite file (0 and 10,000
//   cards stored, each with its days; the engine's settings, WAL, synchronous = FULL) and on a
//   PostgreSQL server of the benchmark's own (10,000 cards; the floor sends the days in one
//   statement of many rows). Paired: both in each iteration, in turn first, the ratio the median
//   of the iterations' ratios.
// - correcting a stored card of 31 days through the card store (StoreCorrected: the card
//   compared with the row as it was read, kept among the deleted cards, the corrected row, its
//   card-level row and its 31 days written under its number, in one transaction) against a plain
//   UPDATE of the same row, of its card-level row and of its 31 days in one transaction,
//   prepared once: on the file (0 and 10,000 cards) and on the server (10,000; the floor updates
//   the 31 days in one statement). The two versions of the card take turns; the kept card is
//   removed after each iteration, outside the time, so the tables keep their size.
// - the card list's look at the clock's tick (CardsChangedSinceTheList) against the plainest
//   such look: PRAGMA data_version on a plain connection, the change counter's row read through
//   plain libpq.
// - 1,000 time sheets drawn (print::TimeSheetWriter, to a sink that counts the bytes) against
//   drawing the same texts (print::timeSheetText) with QPdfWriter alone: one font, one size,
//   each text at a place of its own, no rules or frames, nothing measured.
//
// Run with --benchmark_repetitions=5 and compare the medians.
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <QGuiApplication>
#include <QIODevice>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/support/Cards.h"
#include "bench/support/Clock.h"
#include "calc/CardSums.h"
#include "calc/DayCalculation.h"
#include "calc/TimeText.h"
#include "data/Alias.h"
#include "data/Query.h"
#include "data/Schema.h"
#include "data/Session.h"
#include "data/cards/CardStore.h"
#include "data/pg/PgConnection.h"
#include "data/pg/ServerSchema.h"
#include "pg/PgServer.h"
#include "print/pdf/TimeSheet.h"

namespace fs = std::filesystem;

namespace {

// How many cards the server's two databases hold before a run. The card a benchmark adds is
// numbered kServerCards + 1 = 10,001, so it meets none of the stored ones.
constexpr int kServerCards = 10000;
// The order matters as well as the rows: listedCard takes the last record for the card with the
// highest number, which holds because of the "order by Controle".
constexpr const char* kCardQuery = "Select * from FICHA\norder by Controle";

// The result of the parse is dereferenced unchecked, so the text has to be a well-formed time. The
// callers pass literals.
calc::TimeValue t(const char* text) {
    return *calc::parseTimeText(text);
}

// The card every iteration finalizes: 31 days, 08:00 to 12:00 and 13:00 to 22:30 on 8 daily
// hours, saved as the calculation page saves them.
calc::CalcState finalizedState() {
    // Each day works 4:00 in the morning and 9:30 in the afternoon, 13:30 in all, which is 5:30
    // over the 8 daily hours. BM_ServerCorrectACard writes these same figures into the floor's
    // copy of the card.
    calc::CalcState s;
    for (int d = 1; d <= 31; ++d) {
        // The day number goes into the state before the calculation and the save, which are given
        // no day of their own: both work on the state's current day.
        s.dia = static_cast<std::uint8_t>(d);
        // The first time is the daily hours, the other four are the two pairs of entry and exit.
        // The callback answers true at once, so no question holds up the run.
        calc::CalculateDay(s, t("08:00"), t("08:00"), t("12:00"), t("13:00"), t("22:30"),
                           [] { return true; });
        calc::saveDayIntoArrays(s);
    }
    // The totals are summed once, after the last day is saved, and have to be there before
    // cardTotalTexts turns them into texts.
    calc::sumCardTotals(s);
    return s;
}

// Puts the finalized card into the pending row of the live card query, as the page does.
void pendCard(data::Query& card, const calc::CalcState& s, int controle) {
    // The query must be open already. The row is left pending and is not posted here:
    // StoreFinalized is handed the query with this row in it, and pendingValues reads the same row
    // for the floor.
    card.Insert();
    card.FieldByName("CONTROLE").SetAsInteger(controle);
    card.FieldByName("NOME").SetAsString(benchsupport::kFinalizedName);
    card.FieldByName("MES").SetAsString(benchsupport::kFinalizedMonth);
    for (const calc::StoredDay& d : s.savedDays) {
        // The day's number picks the columns: day 7 fills DIA7, H_EXTRA7 and H_NOTURNA7.
        const std::string n = std::to_string(d.day);
        card.FieldByName("DIA" + n).SetAsInteger(d.day);
        card.FieldByName("H_EXTRA" + n).SetAsTime(d.extra);
        card.FieldByName("H_NOTURNA" + n).SetAsTime(d.noturna);
    }
    const calc::CardTotalTexts totals = calc::cardTotalTexts(s);
    card.FieldByName("T_EXTRA").SetAsString(totals.extra);
    card.FieldByName("T_HNOTURNA").SetAsString(totals.noturna);
    card.FieldByName("T_HDIURNA").SetAsString(totals.trab);
    card.FieldByName("H_MENOR").SetAsString(totals.menor);
}

// The pending row's values in column order, as the floor binds them.
std::vector<std::optional<std::string>> pendingValues(data::Query& card) {
    // Position is the only link between these values and the floor's INSERT: value i is bound to
    // parameter i + 1, so the query's column order has to be that of the INSERT. A null field
    // becomes an empty optional, which the floors bind as NULL. It is called while the row is
    // still pending, before the store takes it.
    std::vector<std::optional<std::string>> values;
    for (int i = 0; i < card.FieldCount(); ++i) {
        values.push_back(card.FieldAt(i).AsStringOrNull());
    }
    return values;
}

// A day's row of CARTAO_DIA as the floor binds it, after the card's number.
std::vector<std::string> dayTexts(const calc::StoredDay& d) {
    // Gives 11 texts: the day, nine times and the origin, in the order kDayInsert names its
    // columns after CONTROLE. Day 1 of the finalized card starts "1", "08:00:00", "08:00:00",
    // "12:00:00", "13:00:00", "22:30:00", "13:30:00". The update floors number their parameters by
    // the same order, so a change here has to be made in their SQL too.
    std::vector<std::string> v{std::to_string(d.day)};
    for (const calc::TimeValue x :
         {d.diaria, d.e1p, d.s1p, d.e2p, d.s2p, d.trab, d.noturna, d.extra, d.menor}) {
        v.push_back(calc::formatHHMMSS(x));
    }
    v.emplace_back("digitado");
    return v;
}

// Ends at VALUES so that a caller can add what suits it: one group of 12 parameters for the file,
// 31 groups in a single statement for the server. The names are unquoted, so PostgreSQL folds them
// to lower case and finds its own tables with the same text.
const char* const kDayInsert =
    "INSERT INTO CARTAO_DIA (CONTROLE, DIA, HDIARIA, E1P, S1P, E2P, S2P, HTRAB, HNOTURNA, "
    "HEXTRA, HMENOR, ORIGEM) VALUES ";

// ---- the SQLite file ------------------------------------------------------------------------

// Cards 1..count with their days, as the card store keeps them, in one transaction.
void storeDaysOfCards(const fs::path& file, int count) {
    // Adds the rows of CARTAO and CARTAO_DIA; those of FICHA come from copyCards, which the
    // callers run first. Each card gets 22 days, so 10,000 cards make 220,000 day rows. The single
    // transaction spares a commit for each of them. With a count of 0 an empty transaction is
    // committed.
    benchsupport::PlainConnection plain(file);
    plain.Exec("BEGIN");
    sqlite3_stmt* card = plain.Prepare(
        "INSERT INTO CARTAO (CONTROLE, NOME, MES, ANO) VALUES (?1, ?2, 'Setembro', 2026)");
    sqlite3_stmt* day = plain.Prepare(std::string(kDayInsert) +
                                      "(?1, ?2, '08:00:00', '08:00:00', '12:00:00', '13:00:00', "
                                      "'18:30:00', '08:00:00', '00:45:00', '01:30:00', "
                                      "'00:00:00', 'digitado')");
    for (int c = 1; c <= count; ++c) {
        const std::string nome = "Funcionário número " + std::to_string(c) + " da Silva";
        sqlite3_bind_int(card, 1, c);
        // SQLite copies the text. A binding outlasts sqlite3_reset, while `nome` is gone at the
        // end of the round, so a kept pointer would dangle.
        sqlite3_bind_text(card, 2, nome.c_str(), -1, SQLITE_TRANSIENT);
        plain.Step(card);
        // A statement that was stepped takes no new bindings until it is reset; without this the
        // next round's binds would be refused.
        sqlite3_reset(card);
        for (int d = 1; d <= 22; ++d) {
            sqlite3_bind_int(day, 1, c);
            sqlite3_bind_int(day, 2, d);
            plain.Step(day);
            sqlite3_reset(day);
        }
    }
    // Both statements go while the connection they belong to is still open.
    sqlite3_finalize(card);
    sqlite3_finalize(day);
    plain.Exec("COMMIT");
}

// A temporary root with the alias file, the data folders of the engine and the floors' files.
class Root {
  public:
    // Made at the first call and destroyed at the program's exit, so the databases are built once
    // and shared by the benchmarks and their repetitions. A benchmark must therefore leave them as
    // it found them.
    static Root& Get() {
        static Root root;
        return root;
    }
    const fs::path& Path() const { return root_; }

    // The alias of a data folder holding `cards` cards with their days, made the first time.
    std::string SqliteAlias(int cards) {
        // The count is part of the name, so the sizes live side by side: 0 gives "Dias0", 10,000
        // gives "Dias10000".
        const std::string alias = "Dias" + std::to_string(cards);
        // The folder's existence stands for a filled and registered database. A second benchmark
        // with the same count skips the costly filling and gets the alias straight away.
        if (!fs::exists(root_ / alias)) {
            const fs::path file = data::createDatabase(root_ / alias);
            benchsupport::copyCards(file, cards);
            storeDaysOfCards(file, cards);
            Register(alias, root_ / alias);
        }
        return alias;
    }
    // The floor's file of the same size.
    fs::path FloorFile(int cards) {
        // A folder name of its own keeps the floor's file apart from the engine's, so neither side
        // waits for the other's lock or finds the other's rows. No alias is registered, since the
        // floor opens the file by its path.
        const fs::path folder = root_ / ("Piso" + std::to_string(cards));
        if (!fs::exists(folder)) {
            const fs::path file = data::createDatabase(folder);
            benchsupport::copyCards(file, cards);
            storeDaysOfCards(file, cards);
        }
        // Built from the fixed file name, since a later call finds the folder there and has no
        // path from createDatabase to return.
        return folder / data::Session::kDatabaseFileName;
    }

    void Register(const std::string& alias, const fs::path& folder) {
        // The configuration is loaded before the alias is added, so the aliases registered earlier
        // in the run are still in it when it is saved. The session is opened after the save, with
        // the new alias in place.
        data::AliasConfig config;
        config.Load();
        config.AddStandardAlias(alias, folder.string() + "/", "PARADOX");
        config.Save();
        data::Session::Default().Open();
    }

    ~Root() {
        // The session lets go of its files before their folder is removed. The error_code form of
        // remove_all reports a failure instead of throwing, as a destructor must not throw.
        data::Session::Default().Close();
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

  private:
    Root() {
        // mkdtemp replaces the six X at the end inside the string's own buffer, so after the call
        // `pattern` holds the path of the folder that was made.
        std::string pattern = (fs::temp_directory_path() / "dalvek-days-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        // The root is set before XDG_CONFIG_HOME is pointed into it. That variable keeps the run's
        // configuration within the temporary folder, away from the user's, and it must be set
        // before Register loads an alias file.
        root_ = pattern;
        data::Session::Default();  // made first, so it outlives this object
        ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    }
    fs::path root_;
};

// The floor on the file: the same rows with statements prepared once, in one transaction.
class SqliteFloor {
  public:
    // The statements are prepared here, outside the time Insert measures, so the floor pays for
    // binding, stepping and committing but not for compiling SQL.
    explicit SqliteFloor(const fs::path& file) : plain_(file) {
        card_ = plain_.Prepare(benchsupport::insertCardSql());
        level_ = plain_.Prepare(
            "INSERT INTO CARTAO (CONTROLE, NOME, MES, ANO, CPF_PIS) VALUES (?1, ?2, ?3, ?4, NULL)");
        day_ = plain_.Prepare(std::string(kDayInsert) +
                              "(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)");
    }
    // The body of a destructor runs before the members are destroyed, so the statements are
    // finalized while plain_ is still open. Finalizing a null statement does nothing.
    ~SqliteFloor() {
        for (sqlite3_stmt* s : {card_, level_, day_}) {
            sqlite3_finalize(s);
        }
    }

    // Stores the row, its card-level row and the days, and returns the nanoseconds this took. The
    // formatting of the days' texts falls inside the time, the making of `row` outside it.
    // `controle` must be free in the file: Remove clears it between calls.
    long long Insert(const std::vector<std::optional<std::string>>& row, int controle,
                     const calc::CalcState& s) {
        const long long start = benchsupport::monotonicNs();
        // IMMEDIATE takes the write lock at the start instead of at the first INSERT, so the
        // transaction cannot be refused halfway for want of it.
        plain_.Exec("BEGIN IMMEDIATE");
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (row[i]) {
                sqlite3_bind_text(card_, static_cast<int>(i + 1), row[i]->c_str(), -1,
                                  SQLITE_TRANSIENT);
            } else {
                // The null has to be bound explicitly: sqlite3_reset keeps the old bindings, so a
                // value from the previous card would otherwise be stored again.
                sqlite3_bind_null(card_, static_cast<int>(i + 1));
            }
        }
        // Overrides what the loop bound to parameter 1, so the number is given as an integer and
        // is the caller's. This relies on CONTROLE being the first column.
        sqlite3_bind_int(card_, 1, controle);
        plain_.Step(card_);
        sqlite3_reset(card_);
        sqlite3_bind_int(level_, 1, controle);
        // SQLITE_STATIC lets SQLite keep the pointer without a copy, which the constants allow
        // because they live as long as the program.
        sqlite3_bind_text(level_, 2, benchsupport::kFinalizedName, -1, SQLITE_STATIC);
        sqlite3_bind_text(level_, 3, benchsupport::kFinalizedMonth, -1, SQLITE_STATIC);
        sqlite3_bind_int(level_, 4, 2026);
        plain_.Step(level_);
        sqlite3_reset(level_);
        for (const calc::StoredDay& d : s.savedDays) {
            const std::vector<std::string> texts = dayTexts(d);
            sqlite3_bind_int(day_, 1, controle);
            for (std::size_t i = 0; i < texts.size(); ++i) {
                // Parameter 1 is the card's number, so text i goes to i + 2: the day to ?2 and the
                // origin, the eleventh text, to ?12. The texts are copied because the vector ends
                // with the round.
                sqlite3_bind_text(day_, static_cast<int>(i + 2), texts[i].c_str(), -1,
                                  SQLITE_TRANSIENT);
            }
            plain_.Step(day_);
            sqlite3_reset(day_);
        }
        // The commit belongs to the measured time, because writing the transaction out is part of
        // what the store pays for too.
        plain_.Exec("COMMIT");
        return benchsupport::monotonicNs() - start;
    }

    // Both files keep their size: the card and its days go again.
    static void Remove(benchsupport::PlainConnection& plain, int controle) {
        // Takes the connection as an argument so that one routine clears both the engine's file
        // and the floor's. The days go first and FICHA's row last, in one transaction. A number
        // with no rows deletes nothing and is no error.
        const std::string n = std::to_string(controle);
        plain.Exec(("BEGIN; DELETE FROM CARTAO_DIA WHERE CONTROLE = " + n +
                    "; DELETE FROM CARTAO WHERE CONTROLE = " + n +
                    "; DELETE FROM FICHA WHERE CONTROLE = " + n + "; COMMIT")
                       .c_str());
    }
    // Lends the connection to SqliteUpdateFloor and to Remove. The reference is good for as long
    // as this object lives.
    benchsupport::PlainConnection& Plain() { return plain_; }

  private:
    benchsupport::PlainConnection plain_;
    sqlite3_stmt* card_ = nullptr;
    sqlite3_stmt* level_ = nullptr;
    sqlite3_stmt* day_ = nullptr;
};

// The second version of the card, for the corrections: day 15 worked 07:00 to 12:00 and 13:00 to
// 17:00 instead.
calc::CalcState correctedState() {
    // Day 15 becomes 5:00 + 4:00 = 9:00 worked, 1:00 over the daily hours instead of 5:30. Saving
    // it has to replace the day already saved, not add one: the server's floor is prepared for
    // exactly 31 days.
    calc::CalcState s = finalizedState();
    s.dia = 15;
    calc::CalculateDay(s, t("08:00"), t("07:00"), t("12:00"), t("13:00"), t("17:00"),
                       [] { return true; });
    calc::saveDayIntoArrays(s);
    // The totals that came with the finalized state still count the old day 15, so they are summed
    // again.
    calc::sumCardTotals(s);
    return s;
}

// The card's FICHA row as a correction stores it.
calc::CardRow cardRowOf(const calc::CalcState& s) {
    // The arrays start at 0 and the days at 1, so day 15 is at index 14. The day numbers are
    // filled for all 31 whatever was saved, while the times come from the saved days, and a day
    // without any keeps its empty time. A saved day must lie between 1 and 31.
    calc::CardRow row;
    row.NOME = benchsupport::kFinalizedName;
    row.MES = benchsupport::kFinalizedMonth;
    for (int d = 1; d <= 31; ++d) {
        row.DIA[d - 1] = d;
    }
    for (const calc::StoredDay& d : s.savedDays) {
        row.H_EXTRA[d.day - 1] = d.extra;
        row.H_NOTURNA[d.day - 1] = d.noturna;
    }
    const calc::CardTotalTexts totals = calc::cardTotalTexts(s);
    row.T_EXTRA = totals.extra;
    row.T_HNOTURNA = totals.noturna;
    row.T_HDIURNA = totals.trab;
    row.H_MENOR = totals.menor;
    return row;
}

// The values of a plain UPDATE of the row, after its number: NOME, MES, DIA1..31,
// H_NOTURNA1..31, H_EXTRA1..31 and the four totals, as texts.
std::vector<std::optional<std::string>> rowTexts(const calc::CardRow& row) {
    // The order here has to be that of the names in rowUpdateSql, night times before extra ones,
    // because nothing else ties a value to its column. There are 2 + 31 + 62 + 4 = 99 values, for
    // the parameters 2 to 100.
    std::vector<std::optional<std::string>> v{row.NOME, row.MES};
    for (const auto& d : row.DIA) {
        v.push_back(d ? std::optional(std::to_string(*d)) : std::nullopt);
    }
    for (const auto* times : {&row.H_NOTURNA, &row.H_EXTRA}) {
        for (const auto& x : *times) {
            v.push_back(x ? std::optional(calc::formatHHMMSS(*x)) : std::nullopt);
        }
    }
    for (const auto* total : {&row.T_HNOTURNA, &row.T_EXTRA, &row.T_HDIURNA, &row.H_MENOR}) {
        v.push_back(*total);
    }
    return v;
}

// "UPDATE FICHA SET NOME = $2, ... WHERE CONTROLE = $1", in rowTexts' order, with `mark` before
// each parameter's number ("?" for the file, "$" for the server).
std::string rowUpdateSql(const char* mark) {
    // The names are listed in rowTexts' order, and name i gets the parameter i + 2, as 1 is the
    // card's number. So NOME is 2, DIA1 is 4, H_NOTURNA1 is 35, H_EXTRA1 is 66 and H_MENOR, the
    // last, is 100. Columns of FICHA not listed here keep their values.
    std::vector<std::string> names{"NOME", "MES"};
    for (const char* prefix : {"DIA", "H_NOTURNA", "H_EXTRA"}) {
        for (int d = 1; d <= 31; ++d) {
            names.push_back(prefix + std::to_string(d));
        }
    }
    for (const char* total : {"T_HNOTURNA", "T_EXTRA", "T_HDIURNA", "H_MENOR"}) {
        names.emplace_back(total);
    }
    std::string sql = "UPDATE FICHA SET ";
    for (std::size_t i = 0; i < names.size(); ++i) {
        sql += (i ? ", " : "") + names[i] + " = " + mark + std::to_string(i + 2);
    }
    return sql + " WHERE CONTROLE = " + mark + "1";
}

// The stored card numbered `controle` as the card list shows it.
data::ListedCard listedCard(data::Query& list, int controle) {
    // Closing and opening reads the table again, so the result shows what the previous correction
    // stored. StoreCorrected compares this card with the stored row, and an older reading would no
    // longer match it.
    list.Close();
    list.Open();
    // The card under correction has the highest number, so it is the last record: with 10,000
    // cards stored, card 10,001 is at index 10,000. The check below stops the run if another card
    // stands there, instead of letting a wrong one be corrected.
    const data::ListedCard card = data::listedCardAt(list, list.RecordCount() - 1);
    if (card.controle != controle) {
        throw std::runtime_error("the corrected card is not the list's last");
    }
    return card;
}

// Takes the vector by value because it sorts it. For an even count it gives the upper of the two
// middle values: of 0.9, 1.1, 1.3 and 1.5 it returns 1.3. No ratios, as when the first iteration
// was broken off, give 0.
double medianRatio(std::vector<double> ratios) {
    if (ratios.empty()) {
        return 0;
    }
    std::sort(ratios.begin(), ratios.end());
    return ratios[ratios.size() / 2];
}

// The store and the floor write the same card, each into a file of its own with the same number of
// cards, and both copies are removed before the next iteration. The time reported is the store's
// alone; the floor shows up in the counters.
void BM_FinalizeWithDays(benchmark::State& state) {
    const int cards = static_cast<int>(state.range(0));
    const std::string alias = Root::Get().SqliteAlias(cards);
    SqliteFloor floor(Root::Get().FloorFile(cards));
    data::Session& session = data::Session::Default();
    // A connection apart from the store's, used to take the finalized card out again behind it.
    benchsupport::PlainConnection outside(session.DatabaseFile(alias));
    const std::unique_ptr<data::CardStore> store = data::openCardStore(session, alias, 1);
    data::Query card("qryFicha", alias, kCardQuery, true, session);
    const calc::CalcState s = finalizedState();
    const calc::CardDays days{2026, "", s.savedDays};
    const int controle = cards + 1;
    benchsupport::Samples stored, plain;
    std::vector<double> ratios;
    // Turns over at each iteration: the store goes first in the first, the floor in the second,
    // and so on. Whatever the first writer gains or loses by its place falls on both sides
    // equally.
    bool floorFirst = false;
    for (auto _ : state) {
        // The query starts each iteration with a fresh reading and no pending row left from the
        // last one. This, pendCard and pendingValues run before either clock starts.
        card.Close();
        card.Open();
        pendCard(card, s, controle);
        // Read before the store runs, while the row is pending, so both sides write the same
        // values.
        const auto row = pendingValues(card);
        long long floorNs = floorFirst ? floor.Insert(row, controle, s) : 0;
        const long long start = benchsupport::monotonicNs();
        store->StoreFinalized(card, days);
        const long long storeNs = benchsupport::monotonicNs() - start;
        if (!floorFirst) {
            floorNs = floor.Insert(row, controle, s);
        }
        floorFirst = !floorFirst;
        // The benchmark is registered with UseManualTime, which takes the seconds given here as
        // the iteration's time. The floor, the preparation and the removal therefore do not count.
        state.SetIterationTime(static_cast<double>(storeNs) * 1e-9);
        stored.Add(storeNs);
        plain.Add(floorNs);
        ratios.push_back(static_cast<double>(storeNs) / static_cast<double>(floorNs));
        // The next iteration uses the same number, so it has to be free again in both files.
        SqliteFloor::Remove(outside, controle);
        SqliteFloor::Remove(floor.Plain(), controle);
    }
    state.counters["store_us"] = stored.MedianUs();
    state.counters["floor_us"] = plain.MedianUs();
    // The median of the iterations' ratios, which need not equal store_us / floor_us: it compares
    // writes made moments apart, so a slow spell of the disk that hits both sides weighs less.
    state.counters["ratio"] = medianRatio(ratios);
}

// The floor of a correction on the file: the row, its card-level row and its 31 days updated in
// place, in one transaction.
class SqliteUpdateFloor {
  public:
    // Borrows the connection, so it has to be destroyed before the SqliteFloor that owns it. The
    // card must be in the file beforehand: an UPDATE that finds no row succeeds and changes
    // nothing, and the floor would then measure empty work.
    explicit SqliteUpdateFloor(benchsupport::PlainConnection& plain) : plain_(plain) {
        row_ = plain_.Prepare(rowUpdateSql("?"));
        level_ =
            plain_.Prepare("UPDATE CARTAO SET NOME = ?2, MES = ?3, ANO = ?4 WHERE CONTROLE = ?1");
        // The day is ?2 although it stands in the WHERE, so that dayTexts can be bound in its own
        // order from parameter 2 on, just as for the INSERT.
        day_ = plain_.Prepare(
            "UPDATE CARTAO_DIA SET HDIARIA = ?3, E1P = ?4, S1P = ?5, E2P = ?6, S2P = ?7, "
            "HTRAB = ?8, HNOTURNA = ?9, HEXTRA = ?10, HMENOR = ?11, ORIGEM = ?12 "
            "WHERE CONTROLE = ?1 AND DIA = ?2");
    }
    ~SqliteUpdateFloor() {
        for (sqlite3_stmt* s : {row_, level_, day_}) {
            sqlite3_finalize(s);
        }
    }

    long long Update(int controle, const calc::CardRow& row, const calc::CalcState& s) {
        // The row's texts are made before the clock starts, those of the days inside it.
        const std::vector<std::optional<std::string>> texts = rowTexts(row);
        const long long start = benchsupport::monotonicNs();
        plain_.Exec("BEGIN IMMEDIATE");
        sqlite3_bind_int(row_, 1, controle);
        for (std::size_t i = 0; i < texts.size(); ++i) {
            if (texts[i]) {
                sqlite3_bind_text(row_, static_cast<int>(i + 2), texts[i]->c_str(), -1,
                                  SQLITE_TRANSIENT);
            } else {
                sqlite3_bind_null(row_, static_cast<int>(i + 2));
            }
        }
        plain_.Step(row_);
        sqlite3_reset(row_);
        sqlite3_bind_int(level_, 1, controle);
        sqlite3_bind_text(level_, 2, benchsupport::kFinalizedName, -1, SQLITE_STATIC);
        sqlite3_bind_text(level_, 3, benchsupport::kFinalizedMonth, -1, SQLITE_STATIC);
        sqlite3_bind_int(level_, 4, 2026);
        plain_.Step(level_);
        sqlite3_reset(level_);
        for (const calc::StoredDay& d : s.savedDays) {
            const std::vector<std::string> day = dayTexts(d);
            sqlite3_bind_int(day_, 1, controle);
            for (std::size_t i = 0; i < day.size(); ++i) {
                sqlite3_bind_text(day_, static_cast<int>(i + 2), day[i].c_str(), -1,
                                  SQLITE_TRANSIENT);
            }
            plain_.Step(day_);
            sqlite3_reset(day_);
        }
        plain_.Exec("COMMIT");
        return benchsupport::monotonicNs() - start;
    }

  private:
    benchsupport::PlainConnection& plain_;
    sqlite3_stmt* row_ = nullptr;
    sqlite3_stmt* level_ = nullptr;
    sqlite3_stmt* day_ = nullptr;
};

// A fixed moment, 08:00 on 22 December 2026, given to each correction, so the stored data do not
// depend on when the benchmark is run.
const std::chrono::local_seconds kCorrectedAt =
    std::chrono::local_days{std::chrono::year{2026} / 12 / 22} + std::chrono::hours{8};

// Empties the tables of kept cards whole, with no condition, which suits the benchmark's own
// databases and no others. It opens no transaction itself; the server's benchmark puts BEGIN and
// COMMIT around it.
constexpr const char* kForgetKeptCards =
    "DELETE FROM CARTAO_DIA_EXCLUIDO; DELETE FROM CARTAO_EXCLUIDO; DELETE FROM FICHA_EXCLUIDA; "
    "DELETE FROM EXCLUSAO";

// The card is first finalized in the engine's file and inserted in the floor's, since both sides
// correct a row that exists. Each iteration then writes the other version of it, and the card
// leaves both files at the end.
void BM_CorrectACard(benchmark::State& state) {
    const int cards = static_cast<int>(state.range(0));
    const std::string alias = Root::Get().SqliteAlias(cards);
    SqliteFloor floor(Root::Get().FloorFile(cards));
    SqliteUpdateFloor update(floor.Plain());
    data::Session& session = data::Session::Default();
    benchsupport::PlainConnection outside(session.DatabaseFile(alias));
    const std::unique_ptr<data::CardStore> store = data::openCardStore(session, alias, 1);
    data::Query card("qryFicha", alias, kCardQuery, true, session);
    data::Query list("qryFicha2", alias, kCardQuery, false, session);
    const calc::CalcState versions[2] = {finalizedState(), correctedState()};
    const int controle = cards + 1;
    card.Open();
    pendCard(card, versions[0], controle);
    // The floor's copy is taken from the pending row, so it has to come before StoreFinalized,
    // which takes that row over.
    floor.Insert(pendingValues(card), controle, versions[0]);
    store->StoreFinalized(card, calc::CardDays{2026, "", versions[0].savedDays});
    benchsupport::Samples corrected, plain;
    std::vector<double> ratios;
    bool floorFirst = false;
    // Version 0 is the one just stored, so the first correction brings version 1. A correction to
    // the version already there would change nothing in the card.
    int next = 1;
    for (auto _ : state) {
        const calc::CalcState& s = versions[next];
        const calc::CardRow row = cardRowOf(s);
        // The card is read again for each correction, outside the time, because the previous one
        // changed the row it is compared with.
        const data::CorrectedCard correction{listedCard(list, controle), row,
                                             calc::CardDays{2026, "", s.savedDays}};
        long long floorNs = floorFirst ? update.Update(controle, row, s) : 0;
        const long long start = benchsupport::monotonicNs();
        // False means the store did not accept the correction. The run is marked as failed and the
        // loop left, after which the clean-up below still takes place.
        if (!store->StoreCorrected(correction, kCorrectedAt)) {
            state.SkipWithError("the correction was refused");
            break;
        }
        const long long storeNs = benchsupport::monotonicNs() - start;
        if (!floorFirst) {
            floorNs = update.Update(controle, row, s);
        }
        floorFirst = !floorFirst;
        // Alternates 1, 0, 1, 0, so day 15 and the totals really change at each correction.
        next = 1 - next;
        state.SetIterationTime(static_cast<double>(storeNs) * 1e-9);
        corrected.Add(storeNs);
        plain.Add(floorNs);
        ratios.push_back(static_cast<double>(storeNs) / static_cast<double>(floorNs));
        outside.Exec(kForgetKeptCards);
    }
    list.Close();
    // The library may call this function several times, to settle the iterations or for
    // repetitions, and other benchmarks share these files. The card's number has to be free again
    // for them.
    SqliteFloor::Remove(outside, controle);
    SqliteFloor::Remove(floor.Plain(), controle);
    state.counters["store_us"] = corrected.MedianUs();
    state.counters["floor_us"] = plain.MedianUs();
    state.counters["ratio"] = medianRatio(ratios);
}

void BM_ListLookAtTheTick(benchmark::State& state) {
    const std::string alias = Root::Get().SqliteAlias(0);
    data::Session& session = data::Session::Default();
    const std::unique_ptr<data::CardStore> store = data::openCardStore(session, alias, 1);
    data::Query list("qryFicha2", alias, kCardQuery, false, session);
    // Called before the list is opened, so that the store's later answers refer to this reading.
    // Nothing is written during the loop, so what is measured is the look that finds no change.
    store->ListAboutToBeRead();
    list.Open();
    benchsupport::PlainConnection plain(session.DatabaseFile(alias));
    sqlite3_stmt* version = plain.Prepare("PRAGMA data_version");
    benchsupport::Samples looks, floor;
    std::vector<double> ratios;
    for (auto _ : state) {
        long long start = benchsupport::monotonicNs();
        benchmark::DoNotOptimize(store->CardsChangedSinceTheList());
        const long long look = benchsupport::monotonicNs() - start;
        start = benchsupport::monotonicNs();
        plain.Step(version);
        benchmark::DoNotOptimize(sqlite3_column_int64(version, 0));
        sqlite3_reset(version);
        const long long plainNs = benchsupport::monotonicNs() - start;
        state.SetIterationTime(static_cast<double>(look) * 1e-9);
        looks.Add(look);
        floor.Add(plainNs);
        // The divisor is kept at 1 or more, as two readings of the clock around so short a step
        // could be equal.
        ratios.push_back(static_cast<double>(look) / static_cast<double>(std::max(1LL, plainNs)));
    }
    sqlite3_finalize(version);
    state.counters["look_us"] = looks.MedianUs();
    state.counters["floor_us"] = floor.MedianUs();
    state.counters["ratio"] = medianRatio(ratios);
}

// ---- the server -----------------------------------------------------------------------------

// A plain libpq connection for the floor and the set-up.
class PlainServer {
  public:
    // PQconnectdb waits until the connection stands or has failed, and gives an object in both
    // cases, so the status has to be asked for.
    explicit PlainServer(const std::string& conninfo) : conn_(PQconnectdb(conninfo.c_str())) {
        if (PQstatus(conn_) != CONNECTION_OK) {
            throw std::runtime_error(PQerrorMessage(conn_));
        }
    }
    ~PlainServer() { PQfinish(conn_); }
    // PQexec takes several statements in one text, such as a whole BEGIN to COMMIT, in one round
    // trip. It stops at the first that fails, and the result that comes back is then that failure.
    void Exec(const std::string& sql) { Check(PQexec(conn_, sql.c_str())); }
    void Prepare(const char* name, const std::string& sql) {
        // No parameter types are given, so the server works them out from the statement. The name
        // belongs to this connection: another one could not run the statement.
        Check(PQprepare(conn_, name, sql.c_str(), 0, nullptr));
    }
    std::string ExecPrepared(const char* name, const std::vector<std::optional<std::string>>& v) {
        // The array holds pointers into the strings of `v`, which outlive the call. A null pointer
        // is how libpq passes an SQL NULL. With no lengths or formats given, the values travel as
        // text.
        std::vector<const char*> params;
        for (const auto& p : v) {
            params.push_back(p ? p->c_str() : nullptr);
        }
        PGresult* r = PQexecPrepared(conn_, name, static_cast<int>(params.size()), params.data(),
                                     nullptr, nullptr, 0);
        // The value is copied before Check clears the result it points into. A command that
        // returns no rows gives an empty string, and a failed one gets that far too but then
        // throws in Check.
        std::string first =
            PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0 ? PQgetvalue(r, 0, 0) : "";
        Check(r);
        return first;
    }

  private:
    // Takes over the result and clears it on both paths. The status is read before that; the error
    // text comes from the connection and so is still there afterwards.
    void Check(PGresult* r) {
        const ExecStatusType status = PQresultStatus(r);
        PQclear(r);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            throw std::runtime_error(PQerrorMessage(conn_));
        }
    }
    PGconn* conn_;
};

// The server with two databases of 10,000 cards and their days: the engine's, reached through
// the alias "Servidor", and the floor's.
class Server {
  public:
    static Server& Get() {
        static Server server;
        return server;
    }
    std::string engine, floor;

  private:
    Server() {
        // Asking for Root first makes it the older of the two static objects, so it is destroyed
        // after this one: the server is gone before the temporary folder is removed. The server
        // itself starts at the first benchmark that needs it, so a run of the file benchmarks
        // alone starts none.
        Root& root = Root::Get();
        server_ = std::make_unique<testsupport::PgServer>();
        for (const char* name : {"dalvek", "piso"}) {
            server_->CreateDatabase(name);
            const std::string conninfo = server_->SocketConninfo(name);
            {
                // The inner block closes the engine's connection once the tables are made, before
                // the plain one fills them.
                data::pg::PgConnection c(conninfo);
                data::pg::createServerTables(c);
            }
            PlainServer plain(conninfo);
            // The server makes the rows itself, so none is sent to it. The two series of the last
            // INSERT are crossed: 10,000 cards by 22 days give 220,000 rows. That INSERT names no
            // columns, so its values have to follow the table's own order.
            plain.Exec(
                "INSERT INTO ficha (controle, nome, mes) SELECT c, 'Funcionário número ' || c, "
                "'Setembro' FROM generate_series(1, " +
                std::to_string(kServerCards) +
                ") AS c; INSERT INTO cartao (controle, nome, mes, ano) SELECT c, "
                "'Funcionário número ' || c, 'Setembro', 2026 FROM generate_series(1, " +
                std::to_string(kServerCards) +
                ") AS c; INSERT INTO cartao_dia SELECT c, d, '08:00', '08:00', '12:00', '13:00', "
                "'18:30', '08:00', '00:45', '01:30', '00:00', 'digitado', NULL FROM "
                "generate_series(1, " +
                std::to_string(kServerCards) + ") AS c, generate_series(1, 22) AS d");
            // Sent on its own because VACUUM cannot run inside a transaction block, and several
            // statements in one text form one. It gives the planner statistics on the rows just
            // loaded, so the first queries are planned as the later ones.
            plain.Exec("VACUUM ANALYZE");
            (std::string(name) == "dalvek" ? engine : floor) = conninfo;
        }
        const fs::path folder = root.Path() / "servidor";
        fs::create_directories(folder);
        // The stream is a temporary that is closed at the end of the statement, so the file is
        // complete on the disk's side before Register opens the session with the alias to its
        // folder.
        std::ofstream(folder / "servidor.conf")
            << "host = " << server_->SocketFolder() << "\nport = " << server_->Port()
            << "\ndbname = dalvek\nuser = " << testsupport::PgServer::kAdmin << "\n";
        root.Register("Servidor", folder);
    }
    std::unique_ptr<testsupport::PgServer> server_;
};

void BM_ServerFinalizeWithDays(benchmark::State& state) {
    Server& server = Server::Get();
    data::Session& session = data::Session::Default();
    const std::unique_ptr<data::CardStore> store = data::openCardStore(session, "Servidor", 1);
    data::Query card("qryFicha", "Servidor", kCardQuery, true, session);
    PlainServer outside(server.engine);
    PlainServer floor(server.floor);
    {
        // The INSERT names no columns, so the 132 parameters have to match FICHA's columns in
        // number and order. ExecPrepared then expects exactly that many values from pendingValues.
        std::string sql = "INSERT INTO ficha VALUES ($1";
        for (int i = 2; i <= 132; ++i) {
            sql += ", $" + std::to_string(i);
        }
        floor.Prepare("ficha", sql + ")");
        floor.Prepare("cartao", "INSERT INTO cartao VALUES ($1, $2, $3, $4, NULL)");
        std::string days = kDayInsert;
        // Builds 31 groups of 12 parameters: day 1 has $1 to $12, day 2 has $13 to $24, and the
        // last number is $372. One statement thus carries the whole month.
        for (int d = 0; d < 31; ++d) {
            days += d ? ", (" : "(";
            for (int c = 0; c < 12; ++c) {
                days += (c ? ", $" : "$") + std::to_string(d * 12 + c + 1);
            }
            days += ")";
        }
        floor.Prepare("dias", days);
    }
    const calc::CalcState s = finalizedState();
    const calc::CardDays days{2026, "", s.savedDays};
    const int controle = kServerCards + 1;
    const std::string n = std::to_string(controle);
    const std::string remove = "BEGIN; DELETE FROM cartao_dia WHERE controle = " + n +
                               "; DELETE FROM cartao WHERE controle = " + n +
                               "; DELETE FROM ficha WHERE controle = " + n + "; COMMIT";
    // The texts are the same in each iteration, so they are made once, outside the time. The
    // card's number is repeated before each day's 11 texts, because every group of the INSERT has
    // its own CONTROLE.
    std::vector<std::optional<std::string>> dayParams;
    for (const calc::StoredDay& d : s.savedDays) {
        dayParams.emplace_back(n);
        for (std::string& text : dayTexts(d)) {
            dayParams.emplace_back(std::move(text));
        }
    }
    // The floor makes five round trips: BEGIN, three prepared inserts and COMMIT. It returns their
    // time in nanoseconds.
    const auto plainInsert = [&](const std::vector<std::optional<std::string>>& row) {
        const long long start = benchsupport::monotonicNs();
        floor.Exec("BEGIN");
        floor.ExecPrepared("ficha", row);
        floor.ExecPrepared(
            "cartao", {n, benchsupport::kFinalizedName, benchsupport::kFinalizedMonth, "2026"});
        floor.ExecPrepared("dias", dayParams);
        floor.Exec("COMMIT");
        return benchsupport::monotonicNs() - start;
    };
    benchsupport::Samples stored, plain;
    std::vector<double> ratios;
    bool floorFirst = false;
    for (auto _ : state) {
        card.Close();
        card.Open();
        pendCard(card, s, controle);
        const auto row = pendingValues(card);
        // The same pairing as on the file: the two sides take turns at going first, and the time
        // of the store alone is reported.
        long long floorNs = floorFirst ? plainInsert(row) : 0;
        const long long start = benchsupport::monotonicNs();
        store->StoreFinalized(card, days);
        const long long storeNs = benchsupport::monotonicNs() - start;
        if (!floorFirst) {
            floorNs = plainInsert(row);
        }
        floorFirst = !floorFirst;
        state.SetIterationTime(static_cast<double>(storeNs) * 1e-9);
        stored.Add(storeNs);
        plain.Add(floorNs);
        ratios.push_back(static_cast<double>(storeNs) / static_cast<double>(floorNs));
        // Both databases lose the card before its number is used again; the engine's is cleared
        // through a connection that is not the store's.
        outside.Exec(remove);
        floor.Exec(remove);
    }
    state.counters["store_us"] = stored.MedianUs();
    state.counters["floor_us"] = plain.MedianUs();
    state.counters["ratio"] = medianRatio(ratios);
}

void BM_ServerCorrectACard(benchmark::State& state) {
    Server& server = Server::Get();
    data::Session& session = data::Session::Default();
    const std::unique_ptr<data::CardStore> store = data::openCardStore(session, "Servidor", 1);
    data::Query card("qryFicha", "Servidor", kCardQuery, true, session);
    data::Query list("qryFicha2", "Servidor", kCardQuery, false, session);
    PlainServer outside(server.engine);
    PlainServer floor(server.floor);
    floor.Prepare("ficha", rowUpdateSql("$"));
    floor.Prepare("cartao", "UPDATE cartao SET nome = $2, mes = $3, ano = $4 WHERE controle = $1");
    {
        // Joins the 31 days as a table of values to the card's stored days. Parameters in a
        // free-standing VALUES list have no column to take a type from and would count as text,
        // hence the casts on the day, the times and the origin.
        std::string days =
            "UPDATE cartao_dia AS d SET hdiaria = v.hdiaria, e1p = v.e1p, s1p = v.s1p, e2p = "
            "v.e2p, s2p = v.s2p, htrab = v.htrab, hnoturna = v.hnoturna, hextra = v.hextra, "
            "hmenor = v.hmenor, origem = v.origem FROM (VALUES ";
        for (int d = 0; d < 31; ++d) {
            days += d ? ", (" : "(";
            // Parameter 1 is the card's number, given once for all the days, and each day takes 11
            // more: the first $2 to $12, the second $13 to $23, the last $332 to $342.
            const int first = 2 + d * 11;
            days += "$" + std::to_string(first) + "::smallint";
            for (int c = 1; c < 10; ++c) {
                days += ", $" + std::to_string(first + c) + "::time";
            }
            days += ", $" + std::to_string(first + 10) + "::varchar)";
        }
        days +=
            ") AS v (dia, hdiaria, e1p, s1p, e2p, s2p, htrab, hnoturna, hextra, hmenor, "
            "origem) WHERE d.controle = $1 AND d.dia = v.dia";
        floor.Prepare("dias", days);
    }
    const calc::CalcState versions[2] = {finalizedState(), correctedState()};
    const int controle = kServerCards + 1;
    const std::string n = std::to_string(controle);
    // The card stored in both databases, as finalizing stores it.
    card.Open();
    pendCard(card, versions[0], controle);
    store->StoreFinalized(card, calc::CardDays{2026, "", versions[0].savedDays});
    {
        // The floor's copy needs the right rows, not the right values, because the first update
        // overwrites the name, the month and the times. All 31 days must be there: the UPDATE
        // joins on the day and would pass over a missing one without an error.
        PlainServer copy(server.floor);
        copy.Exec("INSERT INTO ficha (controle, nome, mes) VALUES (" + n + ", 'x', 'Março')");
        copy.Exec("INSERT INTO cartao (controle, nome, mes, ano) VALUES (" + n +
                  ", 'x', 'Março', 2026)");
        copy.Exec("INSERT INTO cartao_dia SELECT " + n +
                  ", d, '08:00', '08:00', '12:00', '13:00', '22:30', '13:30', '00:30', '05:30', "
                  "'00:00', 'digitado', NULL FROM generate_series(1, 31) AS d");
    }
    // Both lists start with the card's number, so they hold 100 and 342 values, as the statements
    // expect. They are made before the clock starts, so the time is that of the round trips.
    const auto plainUpdate = [&](const calc::CardRow& row, const calc::CalcState& s) {
        std::vector<std::optional<std::string>> values{n};
        for (std::optional<std::string>& v : rowTexts(row)) {
            values.push_back(std::move(v));
        }
        std::vector<std::optional<std::string>> days{n};
        for (const calc::StoredDay& d : s.savedDays) {
            for (std::string& text : dayTexts(d)) {
                days.emplace_back(std::move(text));
            }
        }
        const long long start = benchsupport::monotonicNs();
        floor.Exec("BEGIN");
        floor.ExecPrepared("ficha", values);
        floor.ExecPrepared(
            "cartao", {n, benchsupport::kFinalizedName, benchsupport::kFinalizedMonth, "2026"});
        floor.ExecPrepared("dias", days);
        floor.Exec("COMMIT");
        return benchsupport::monotonicNs() - start;
    };
    benchsupport::Samples corrected, plain;
    std::vector<double> ratios;
    bool floorFirst = false;
    int next = 1;
    for (auto _ : state) {
        const calc::CalcState& s = versions[next];
        const calc::CardRow row = cardRowOf(s);
        // Reads the card again from the server, outside the time, so that it matches the row the
        // last correction left.
        const data::CorrectedCard correction{listedCard(list, controle), row,
                                             calc::CardDays{2026, "", s.savedDays}};
        long long floorNs = floorFirst ? plainUpdate(row, s) : 0;
        const long long start = benchsupport::monotonicNs();
        if (!store->StoreCorrected(correction, kCorrectedAt)) {
            state.SkipWithError("the correction was refused");
            break;
        }
        const long long storeNs = benchsupport::monotonicNs() - start;
        if (!floorFirst) {
            floorNs = plainUpdate(row, s);
        }
        floorFirst = !floorFirst;
        next = 1 - next;
        state.SetIterationTime(static_cast<double>(storeNs) * 1e-9);
        corrected.Add(storeNs);
        plain.Add(floorNs);
        ratios.push_back(static_cast<double>(storeNs) / static_cast<double>(floorNs));
        // One transaction in one round trip, so the four tables are emptied with a single commit.
        outside.Exec(std::string("BEGIN; ") + kForgetKeptCards + "; COMMIT");
    }
    list.Close();
    // The two databases serve the other benchmarks and the repetitions too, so the added card is
    // taken out of both at the end.
    const std::string remove = "BEGIN; DELETE FROM cartao_dia WHERE controle = " + n +
                               "; DELETE FROM cartao WHERE controle = " + n +
                               "; DELETE FROM ficha WHERE controle = " + n + "; COMMIT";
    outside.Exec(remove);
    floor.Exec(remove);
    state.counters["store_us"] = corrected.MedianUs();
    state.counters["floor_us"] = plain.MedianUs();
    state.counters["ratio"] = medianRatio(ratios);
}

void BM_ServerListLookAtTheTick(benchmark::State& state) {
    Server& server = Server::Get();
    data::Session& session = data::Session::Default();
    const std::unique_ptr<data::CardStore> store = data::openCardStore(session, "Servidor", 1);
    data::Query list("qryFicha2", "Servidor", kCardQuery, false, session);
    store->ListAboutToBeRead();
    list.Open();
    // Connected to the engine's database, not the floor's, so that both looks read the counter of
    // the same cards.
    PlainServer plain(server.engine);
    plain.Prepare("versao", "SELECT versao FROM dalvek_versoes WHERE tabela = $1::text");
    benchsupport::Samples looks, floor;
    std::vector<double> ratios;
    for (auto _ : state) {
        long long start = benchsupport::monotonicNs();
        benchmark::DoNotOptimize(store->CardsChangedSinceTheList());
        const long long look = benchsupport::monotonicNs() - start;
        start = benchsupport::monotonicNs();
        // The time covers the building of the parameter list and the copy of the answer as well as
        // the round trip.
        benchmark::DoNotOptimize(plain.ExecPrepared("versao", {"ficha"}));
        const long long plainNs = benchsupport::monotonicNs() - start;
        state.SetIterationTime(static_cast<double>(look) * 1e-9);
        looks.Add(look);
        floor.Add(plainNs);
        ratios.push_back(static_cast<double>(look) / static_cast<double>(plainNs));
    }
    state.counters["look_us"] = looks.MedianUs();
    state.counters["floor_us"] = floor.MedianUs();
    state.counters["ratio"] = medianRatio(ratios);
}

// ---- the time sheets ------------------------------------------------------------------------

// A write-only device that counts the bytes, for the floor's QPdfWriter.
class CountingDevice final : public QIODevice {
  public:
    // Opened at once, so that QPdfWriter finds a device ready to take its bytes.
    CountingDevice() { open(QIODevice::WriteOnly); }
    qint64 bytes = 0;

  protected:
    qint64 readData(char*, qint64) override { return -1; }
    // Returning the full size reports that everything was taken, so the writer goes on as with a
    // real file, without the cost of storing anything.
    qint64 writeData(const char*, qint64 size) override {
        bytes += size;
        return size;
    }
};

// The cards differ in their number and name; the days and totals are the same for each. The month
// has 31 days, so each of the saved days is a real date.
std::vector<print::TimeSheetCard> sheetCards(int count) {
    const calc::CalcState s = finalizedState();
    std::vector<print::TimeSheetCard> cards;
    for (int c = 1; c <= count; ++c) {
        print::TimeSheetCard card;
        card.controle = c;
        card.row.NOME = "Funcionário número " + std::to_string(c) + " da Silva";
        card.row.MES = "Março";
        const calc::CardTotalTexts totals = calc::cardTotalTexts(s);
        card.row.T_HDIURNA = totals.trab;
        card.row.T_EXTRA = totals.extra;
        card.row.T_HNOTURNA = totals.noturna;
        card.row.H_MENOR = totals.menor;
        card.days = calc::CardDays{2026, "", s.savedDays};
        cards.push_back(std::move(card));
    }
    return cards;
}

// The floor: every text of each sheet drawn where the sheet has room for it, in one font.
long long plainSheets(const std::vector<print::TimeSheetCard>& cards) {
    const long long start = benchsupport::monotonicNs();
    CountingDevice device;
    QPdfWriter writer(&device);
    // At 1200 units to the inch, a line step of 250 is 15 points, which leaves room for the
    // 8-point font. With 31 day lines the last text is at 600 + 45 * 250 = 11,850, on a page about
    // 14,030 high. Resolution and page size are set before the painter starts, as it takes its
    // units from the writer.
    writer.setResolution(1200);
    writer.setPageSize(QPageSize(QPageSize::A4));
    QPainter painter(&writer);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(8);
    painter.setFont(font);
    bool first = true;
    for (const print::TimeSheetCard& card : cards) {
        // The painter starts on a first page already there, so a new page is asked for from the
        // second card on. Otherwise the document would open with a blank sheet.
        if (!first) {
            writer.newPage();
        }
        first = false;
        const print::TimeSheetText text = print::timeSheetText(card, "Padaria Pão Quente");
        double y = 600;
        // Holds `y` by reference, so each call draws at the height the loops have reached by then.
        const auto line = [&](const std::string& s, double x) {
            painter.drawText(QPointF(x, y), QString::fromStdString(s));
        };
        for (const std::string* s :
             {&text.title, &text.card, &text.company, &text.employee, &text.cpfPis, &text.month}) {
            line(*s, 600);
            y += 250;
        }
        for (const print::TimeSheetText::Line& l : text.lines) {
            double x = 600;
            for (const std::string* cell : {&l.day, &l.weekday, &l.e1p, &l.s1p, &l.e2p, &l.s2p,
                                            &l.trab, &l.noturna, &l.extra, &l.menor, &l.remark}) {
                if (!cell->empty()) {
                    line(*cell, x);
                }
                // Moves on for an empty cell too, so the later cells of the line stay in their own
                // columns.
                x += 700;
            }
            y += 250;
        }
        for (const std::string* s :
             {&text.totalTrab, &text.totalNoturna, &text.totalExtra, &text.totalMenor, &text.note,
              &text.declaration, &text.placeAndDate, &text.employeeSignature,
              &text.employerSignature}) {
            line(*s, 600);
            y += 250;
        }
    }
    // Finishes the document, so its closing part is written to the device and counted before the
    // clock is read.
    painter.end();
    benchmark::DoNotOptimize(device.bytes);
    return benchsupport::monotonicNs() - start;
}

void BM_TimeSheets(benchmark::State& state) {
    const std::vector<print::TimeSheetCard> cards = sheetCards(static_cast<int>(state.range(0)));
    // Done once before the loop, so the preparation of the fonts does not weigh on the first
    // iteration.
    print::prepareTimeSheetFonts();
    benchsupport::Samples drawn, floor;
    std::vector<double> ratios;
    bool floorFirst = false;
    for (auto _ : state) {
        long long floorNs = floorFirst ? plainSheets(cards) : 0;
        const long long start = benchsupport::monotonicNs();
        std::size_t bytes = 0;
        print::TimeSheetWriter writer([&bytes](std::string_view b) { bytes += b.size(); },
                                      std::string("Padaria Pão Quente"));
        for (const print::TimeSheetCard& card : cards) {
            writer.AddSheet(card);
        }
        // Inside the measured time, as painter.end() is on the floor's side, so both times cover a
        // complete document.
        writer.Finish();
        const long long drawnNs = benchsupport::monotonicNs() - start;
        if (!floorFirst) {
            floorNs = plainSheets(cards);
        }
        floorFirst = !floorFirst;
        benchmark::DoNotOptimize(bytes);
        state.SetIterationTime(static_cast<double>(drawnNs) * 1e-9);
        drawn.Add(drawnNs);
        floor.Add(floorNs);
        ratios.push_back(static_cast<double>(drawnNs) / static_cast<double>(floorNs));
        // Set anew in each iteration, so the value of the last one is reported.
        state.counters["bytes_per_sheet"] =
            static_cast<double>(bytes) / static_cast<double>(cards.size());
    }
    state.counters["sheets_ms"] = drawn.MedianUs() / 1000;
    state.counters["floor_ms"] = floor.MedianUs() / 1000;
    state.counters["ratio"] = medianRatio(ratios);
}

}  // namespace

// Each Arg is the number of cards stored beforehand and gives a run of its own. With UseManualTime
// the library also decides from the store's time alone how many iterations to make, so a run lasts
// longer than the times it reports.
BENCHMARK(BM_FinalizeWithDays)->Arg(0)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CorrectACard)->Arg(0)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListLookAtTheTick)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ServerFinalizeWithDays)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ServerCorrectACard)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ServerListLookAtTheTick)->UseManualTime()->Unit(benchmark::kMicrosecond);
// Makes 1,000 sheets per iteration, for at least three seconds of manually reported time.
BENCHMARK(BM_TimeSheets)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3);

// A main of its own instead of BENCHMARK_MAIN, since Qt needs its application object before fonts
// and painters are used. The platform is set before that object is made, so no display is needed;
// a value already in the environment is kept.
int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
