// Opening and reading the card table through the engine, against a plain sqlite3_step loop over
// the same rows, for tables of 1,000 to 1,000,000 cards (copied from tables made once, see
// bench/support/Cards.h): opening as the program does after every stored card, after another
// program wrote, over a table with gaps in its numbers, and over an older file without the index
// of the card numbers; storing a card against a plain insert; deleting a card and clearing every
// card, each keeping what it removes among the deleted cards, against the plain statements that
// remove and keep the same rows, in the same rounds; clearing a list that changed; and the quick
// check. Run with --benchmark_repetitions=5 and compare the medians.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/Settings.h"
#include "bench/support/Cards.h"
#include "bench/support/Clock.h"
#include "data/Alias.h"
#include "data/Query.h"
#include "data/Schema.h"
#include "data/Session.h"
#include "data/cards/Backups.h"
#include "data/cards/CardDeletion.h"
#include "data/cards/DeletedCards.h"
#include "data/cards/SqliteCardStore.h"
#include "data/sqlite/Connection.h"
#include "data/sqlite/Integrity.h"
#include "data/sqlite/SqliteDatabase.h"
#include "data/sqlite/Statement.h"
#include "data/sqlite/Transaction.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kCardQuery = "Select * from FICHA\norder by Controle";

void check(int rc, sqlite3* db) {
    if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE) {
        throw std::runtime_error(sqlite3_errmsg(db));
    }
}

// A plain connection with the engine's settings: the floor is plain SQLite at its best.
struct Plain {
    sqlite3* db = nullptr;
    explicit Plain(const fs::path& file) {
        check(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                              nullptr),
              db);
        sqlite3_busy_timeout(db, 1000);
        check(sqlite3_exec(db, "PRAGMA synchronous = FULL; PRAGMA cache_size = -8192", nullptr,
                           nullptr, nullptr),
              db);
    }
    ~Plain() { sqlite3_close_v2(db); }
};

// Binds a realistic card: name, month, 31 day numbers, 22 worked days with extra and night
// hours, and the four totals.
void bindCard(sqlite3_stmt* s, int controle) {
    const std::string nome = "Funcionário número " + std::to_string(controle) + " da Silva";
    sqlite3_bind_int(s, 1, controle);
    sqlite3_bind_text(s, 2, nome.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(s, 3, "Setembro", -1, SQLITE_STATIC);
    for (int d = 1; d <= 31; ++d) {
        sqlite3_bind_int(s, 3 + d, d);
        if (d <= 22) {
            sqlite3_bind_text(s, 65 + d, "00:45:00", -1, SQLITE_STATIC);  // H_NOTURNAd
            sqlite3_bind_text(s, 96 + d, "01:30:00", -1, SQLITE_STATIC);  // H_EXTRAd
        }
    }
    sqlite3_bind_text(s, 128, "176:00:00", -1, SQLITE_STATIC);
    sqlite3_bind_text(s, 129, "16:30:00", -1, SQLITE_STATIC);
    sqlite3_bind_text(s, 130, "33:00:00", -1, SQLITE_STATIC);
    sqlite3_bind_text(s, 132, "00:00:00", -1, SQLITE_STATIC);
}

// The highest card number stored, so repeated runs go on numbering after it.
int highestCard(const fs::path& file) {
    Plain plain(file);
    sqlite3_stmt* s = nullptr;
    check(sqlite3_prepare_v2(plain.db, "SELECT max(CONTROLE) FROM FICHA", -1, &s, nullptr),
          plain.db);
    check(sqlite3_step(s), plain.db);
    const int highest = sqlite3_column_int(s, 0);
    sqlite3_finalize(s);
    return highest;
}

std::string insertSql() {
    std::string sql = "INSERT INTO FICHA VALUES (?";
    for (int i = 2; i <= 132; ++i) {
        sql += ", ?";
    }
    return sql + ")";
}

// One data folder per table size, all reached through aliases of one alias file.
class Tables {
  public:
    static Tables& Get() {
        static Tables tables;
        return tables;
    }

    // The alias of a data folder holding `cards` cards; each `use` has folders of its own. The
    // use "Gaps" has every thousandth card deleted, "NoIndex" no index of the card numbers.
    const std::string& Alias(int cards, const std::string& use = "Bench") {
        const std::string alias = use + std::to_string(cards);
        auto it = aliases_.find(alias);
        if (it != aliases_.end()) {
            return it->second;
        }
        const fs::path folder = root_ / alias;
        const fs::path file = data::createDatabase(folder);
        benchsupport::copyCards(file, cards);
        if (use == "Gaps" || use == "NoIndex") {
            Plain plain(file);
            const std::string change = use == "Gaps"
                                           ? "DELETE FROM FICHA WHERE CONTROLE % 1000 = 500"
                                           : std::string("DROP INDEX ") + data::kCardKeyIndex;
            check(sqlite3_exec(plain.db, change.c_str(), nullptr, nullptr, nullptr), plain.db);
        }
        data::AliasConfig config;
        config.Load();
        config.AddStandardAlias(alias, folder.string() + "/", "PARADOX");
        config.Save();
        data::Session::Default().Open();
        return aliases_.emplace(alias, alias).first->second;
    }

    fs::path File(int cards, const std::string& use = "Bench") {
        return data::Session::Default().DatabaseFile(Alias(cards, use));
    }

    ~Tables() {
        data::Session::Default().Close();
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

  private:
    Tables() {
        std::string pattern = (fs::temp_directory_path() / "dalvek-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        root_ = pattern;
        data::Session::Default();  // made first, so it outlives this object
        ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    }

    fs::path root_;
    std::map<std::string, std::string> aliases_;
};

// Another program changes a card, so the next read finds the database changed.
void touchFromOutside(Plain& outside) {
    check(sqlite3_exec(outside.db,
                       "UPDATE FICHA SET MES = CASE MES WHEN 'Setembro' THEN 'Outubro' "
                       "ELSE 'Setembro' END WHERE CONTROLE = 1",
                       nullptr, nullptr, nullptr),
          outside.db);
}

// The floor: one plain statement stepped over every row, every column read.
void stepEveryRow(sqlite3* db) {
    sqlite3_stmt* s = nullptr;
    check(sqlite3_prepare_v2(db, kCardQuery, -1, &s, nullptr), db);
    std::int64_t sum = 0;
    const int columns = sqlite3_column_count(s);
    while (sqlite3_step(s) == SQLITE_ROW) {
        for (int i = 0; i < columns; ++i) {
            if (sqlite3_column_type(s, i) == SQLITE_INTEGER) {
                sum += sqlite3_column_int64(s, i);
            } else {
                const unsigned char* text = sqlite3_column_text(s, i);
                sum += text ? sqlite3_column_bytes(s, i) : 0;
            }
        }
    }
    sqlite3_finalize(s);
    benchmark::DoNotOptimize(sum);
}

void BM_PlainStepLoop(benchmark::State& state) {
    const int cards = static_cast<int>(state.range(0));
    Plain plain(Tables::Get().File(cards));
    for (auto _ : state) {
        stepEveryRow(plain.db);
    }
}

void BM_PlainStepLoopAfterOutsideWrite(benchmark::State& state) {
    const int cards = static_cast<int>(state.range(0));
    Plain plain(Tables::Get().File(cards));
    Plain outside(Tables::Get().File(cards));
    for (auto _ : state) {
        state.PauseTiming();
        touchFromOutside(outside);
        state.ResumeTiming();
        stepEveryRow(plain.db);
    }
}

// Reopening the card query: what the program does after every stored card.
void BM_OpenCardQuery(benchmark::State& state) {
    const std::string& alias = Tables::Get().Alias(static_cast<int>(state.range(0)));
    data::Query query("qryFicha", alias, kCardQuery, true, data::Session::Default());
    for (auto _ : state) {
        query.Close();
        query.Open();
        benchmark::DoNotOptimize(query.RecordCount());
    }
}

// Opening the card query of the table `use` after another program changed it, so that the
// rows are taken afresh.
void openAfterOutsideWrite(benchmark::State& state, const std::string& use) {
    const int cards = static_cast<int>(state.range(0));
    const std::string& alias = Tables::Get().Alias(cards, use);
    Plain outside(Tables::Get().File(cards, use));
    data::Query query("qryFicha", alias, kCardQuery, true, data::Session::Default());
    for (auto _ : state) {
        state.PauseTiming();
        query.Close();
        touchFromOutside(outside);
        state.ResumeTiming();
        query.Open();
        benchmark::DoNotOptimize(query.RecordCount());
    }
}

// The same after another program changed the table: the rows are taken afresh.
void BM_OpenCardQueryAfterOutsideWrite(benchmark::State& state) {
    openAfterOutsideWrite(state, "Bench");
}

// Opening over a table whose numbers have gaps (every thousandth card deleted), after another
// program wrote: the numbers are read in one pass over their index.
void BM_OpenCardQueryWithGaps(benchmark::State& state) {
    openAfterOutsideWrite(state, "Gaps");
}

// The same as BM_OpenCardQueryAfterOutsideWrite over an older file, without the index of the
// card numbers: the count walks the table itself.
void BM_OpenCardQueryWithoutIndex(benchmark::State& state) {
    openAfterOutsideWrite(state, "NoIndex");
}

// Open, then every field of every row in order: the printout's pattern.
void BM_OpenAndReadEveryField(benchmark::State& state) {
    const std::string& alias = Tables::Get().Alias(static_cast<int>(state.range(0)));
    data::Query query("qryFicha2", alias, kCardQuery, false, data::Session::Default());
    for (auto _ : state) {
        query.Close();
        query.Open();
        std::size_t sum = 0;
        const int fields = query.FieldCount();
        for (query.First(); !query.Eof(); query.Next()) {
            for (int i = 0; i < fields; ++i) {
                sum += query.FieldAt(i).AsString().size();
            }
        }
        benchmark::DoNotOptimize(sum);
    }
}

// Storing a card as the program does: post the pending row, reopen both card queries and
// move the card list to its last row, which the grid then shows.
void BM_StoreCard(benchmark::State& state) {
    const int cards = static_cast<int>(state.range(0));
    const std::string& alias = Tables::Get().Alias(cards, "Store");
    data::Query qryFicha("qryFicha", alias, kCardQuery, true, data::Session::Default());
    data::Query qryFicha2("qryFicha2", alias, "Select * from Ficha\norder by Controle", false, data::Session::Default());
    qryFicha.Open();
    qryFicha2.Open();
    int next = highestCard(Tables::Get().File(cards, "Store"));
    for (auto _ : state) {
        state.PauseTiming();
        qryFicha.Insert();
        qryFicha.FieldByName("CONTROLE").SetAsInteger(++next);
        qryFicha.FieldByName("NOME").SetAsString("Funcionário número " + std::to_string(next));
        qryFicha.FieldByName("MES").SetAsString("Setembro");
        for (int d = 1; d <= 31; ++d) {
            qryFicha.FieldByName("DIA" + std::to_string(d)).SetAsInteger(d);
            if (d <= 22) {
                qryFicha.FieldByName("H_NOTURNA" + std::to_string(d)).SetAsString("00:45:00");
                qryFicha.FieldByName("H_EXTRA" + std::to_string(d)).SetAsString("01:30:00");
            }
        }
        qryFicha.FieldByName("T_HDIURNA").SetAsString("176:00:00");
        qryFicha.FieldByName("T_HNOTURNA").SetAsString("16:30:00");
        qryFicha.FieldByName("T_EXTRA").SetAsString("33:00:00");
        qryFicha.FieldByName("H_MENOR").SetAsString("00:00:00");
        state.ResumeTiming();

        qryFicha.Post();
        qryFicha.Close();
        qryFicha.Open();
        qryFicha2.Close();
        qryFicha2.Open();
        qryFicha2.Last();
        benchmark::DoNotOptimize(qryFicha2.FieldByName("NOME").AsString());
    }
}

// The floor for storing: one plain insert of the same card, prepared once.
void BM_PlainInsert(benchmark::State& state) {
    const int cards = static_cast<int>(state.range(0));
    Plain plain(Tables::Get().File(cards, "Insert"));
    sqlite3_stmt* s = nullptr;
    check(sqlite3_prepare_v2(plain.db, insertSql().c_str(), -1, &s, nullptr), plain.db);
    int next = highestCard(Tables::Get().File(cards, "Insert"));
    for (auto _ : state) {
        bindCard(s, ++next);
        check(sqlite3_step(s), plain.db);
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
}

// ---- the deleted cards ------------------------------------------------------------------

// The engine's delete of one card as listed, kept among the deleted (SqliteCardStore::
// DeleteAsListed: the card compared with the list's in a write transaction, its batch made, the
// card with its year and days moved), against its floor: the plain DELETE of that row from FICHA
// and the plain INSERT of the same row into FICHA_EXCLUIDA, prepared once, in one transaction.
// Each on a copy of the same table of its own, written by no other connection (as the window's
// file is written by the window: its pages stay cached between its writes); in each iteration
// both, in an order drawn at random; the card is stored again after each, and the rows kept
// removed, through the same connection.
void BM_DeleteCardKept(benchmark::State& state) {
    const int cards = static_cast<int>(state.range(0));
    const fs::path file = Tables::Get().File(cards, "Kept");
    const auto database = std::make_shared<data::SqliteDatabase>(file);
    data::SqliteCardStore store(file, database, 1);
    data::Connection& engine = *database->ForWriting();
    const fs::path floorFile = Tables::Get().File(cards, "KeptFloor");
    benchsupport::PlainConnection plain(floorFile);
    plain.Exec("PRAGMA secure_delete = FAST");
    sqlite3_stmt* insert = plain.Prepare(benchsupport::insertCardSql());
    sqlite3_stmt* remove = plain.Prepare("DELETE FROM FICHA WHERE CONTROLE = ?1");
    sqlite3_stmt* keep = plain.Prepare(benchsupport::insertKeptCardSql());
    const int last = highestCard(file);
    // The card as the table holds it, to store it again through the engine's own connection.
    std::vector<data::Value> row;
    {
        data::Statement read(engine, "SELECT * FROM FICHA WHERE CONTROLE = ?1");
        read.Bind(1, std::int64_t{last});
        read.Step();
        for (int i = 0; i < read.ColumnCount(); ++i) {
            row.push_back(read.ColumnValue(i));
        }
    }
    std::string values = "?1";
    for (std::size_t i = 2; i <= row.size(); ++i) {
        values += ", ?" + std::to_string(i);
    }
    const std::string again = "INSERT INTO FICHA VALUES (" + values + ")";
    std::mt19937 order(12345);
    benchsupport::PairedSamples paired;
    for (auto _ : state) {
        data::Query list("qryFicha2", Tables::Get().Alias(cards, "Kept"), kCardQuery, false,
                         data::Session::Default());
        list.Open();
        list.Last();
        const data::ListedCard card = data::listedCardAt(list, list.RecNo());
        list.Close();
        long long engineNs = 0, floorNs = 0;
        bool deleted = false;
        const bool floorFirst = order() % 2 == 0;
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn == 0) == floorFirst) {
                const long long start = benchsupport::monotonicNs();
                plain.Exec("BEGIN IMMEDIATE");
                sqlite3_bind_int(remove, 1, last);
                plain.Step(remove);
                sqlite3_reset(remove);
                benchsupport::bindStoredCard(keep, last);
                sqlite3_bind_int(keep, 133, 1);
                plain.Step(keep);
                sqlite3_reset(keep);
                plain.Exec("COMMIT");
                floorNs = benchsupport::monotonicNs() - start;
                benchsupport::bindStoredCard(insert, last);
                plain.Step(insert);
                sqlite3_reset(insert);
                plain.Exec("DELETE FROM FICHA_EXCLUIDA");
            } else {
                const long long start = benchsupport::monotonicNs();
                deleted = store.DeleteAsListed(card, data::localNow());
                engineNs = benchsupport::monotonicNs() - start;
                data::Statement store(engine, again);
                for (std::size_t i = 0; i < row.size(); ++i) {
                    store.Bind(static_cast<int>(i + 1), row[i]);
                }
                store.Step();
                engine.Exec("DELETE FROM FICHA_EXCLUIDA");
                engine.Exec("DELETE FROM EXCLUSAO");
            }
        }
        if (!deleted) {
            state.SkipWithError("the listed card was not deleted");
            break;
        }
        paired.Add(engineNs, floorNs);
        state.SetIterationTime(static_cast<double>(engineNs) / 1e9);
    }
    sqlite3_finalize(insert);
    sqlite3_finalize(remove);
    sqlite3_finalize(keep);
    state.counters["engine_us"] = paired.OperationMedianUs();
    state.counters["floor_us"] = paired.FloorMedianUs();
    state.counters["ratio"] = paired.MedianRatio();
}

// "Zerar" as the engine does it while nothing was written since the list was read
// (SqliteCardStore::ClearAsListed: every card moved into the deleted cards with one INSERT ...
// SELECT, and the plain DELETE, with the year and days of each, in one write transaction),
// against its floor, the two plain statements over a copy of the same cards
// (benchsupport::plainKeptClearing). Each round clears two fresh copies, in an order drawn at
// random; the copies are made outside the time.
void BM_ClearCardsKept(benchmark::State& state) {
    const int cards = static_cast<int>(state.range(0));
    const fs::path engineFile = Tables::Get().File(cards, "ClearKept");
    const fs::path floorFile = Tables::Get().File(cards, "ClearFloor");
    std::mt19937 order(54321);
    benchsupport::PairedSamples paired;
    for (auto _ : state) {
        benchsupport::copyCards(engineFile, cards);
        benchsupport::copyCards(floorFile, cards);
        long long engineNs = 0, floorNs = 0;
        int cleared = 0;
        const bool floorFirst = order() % 2 == 0;
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn == 0) == floorFirst) {
                floorNs = benchsupport::plainKeptClearing(floorFile);
            } else {
                data::SqliteCardStore store(engineFile,
                                            std::make_shared<data::SqliteDatabase>(engineFile), 1);
                store.ListAboutToBeRead();
                const long long start = benchsupport::monotonicNs();
                cleared = store
                              .ClearAsListed([] { return std::vector<data::ListedCard>{}; },
                                             data::localNow(), {})
                              .deleted;
                engineNs = benchsupport::monotonicNs() - start;
            }
        }
        if (cleared != cards) {
            state.SkipWithError("not every card was cleared at once");
            break;
        }
        paired.Add(engineNs, floorNs);
        state.SetIterationTime(static_cast<double>(engineNs) / 1e9);
    }
    state.counters["engine_us"] = paired.OperationMedianUs();
    state.counters["floor_us"] = paired.FloorMedianUs();
    state.counters["ratio"] = paired.MedianRatio();
}

// Storing a card as the program does (post, both card queries reopened, the list on its last
// row) every 20 ms while the purge removes, beside it and through a connection of its own, a
// clearing of 100,000 cards whose days are over, with the program's pace (purgeDeletedCards);
// then as many stores with no purge. Counters: the median and the longest store of each, how
// many stores ran beside the purge, and how long it took.
void BM_StoreCardDuringPurge(benchmark::State& state) {
    constexpr int kCleared = 100000;
    const fs::path file = Tables::Get().File(kCleared, "Purge");
    const std::string& alias = Tables::Get().Alias(kCleared, "Purge");
    {
        const auto connection = data::Connection::Open(file);
        data::Transaction clearing(*connection);
        data::keepEveryCard(*connection, data::DeletionReason::Cleared,
                            data::localNow() - std::chrono::days{100});
        clearing.Commit();
    }
    data::Query qryFicha("qryFicha", alias, kCardQuery, true, data::Session::Default());
    data::Query qryFicha2("qryFicha2", alias, "Select * from Ficha\norder by Controle", false,
                          data::Session::Default());
    qryFicha.Open();
    qryFicha2.Open();
    int next = 0;
    const auto storeCard = [&] {
        qryFicha.Insert();
        qryFicha.FieldByName("CONTROLE").SetAsInteger(++next);
        qryFicha.FieldByName("NOME").SetAsString("Funcionário número " + std::to_string(next));
        qryFicha.FieldByName("MES").SetAsString("Setembro");
        for (int d = 1; d <= 31; ++d) {
            qryFicha.FieldByName("DIA" + std::to_string(d)).SetAsInteger(d);
        }
        const long long start = benchsupport::monotonicNs();
        qryFicha.Post();
        qryFicha.Close();
        qryFicha.Open();
        qryFicha2.Close();
        qryFicha2.Open();
        qryFicha2.Last();
        return benchsupport::monotonicNs() - start;
    };
    for (auto _ : state) {
        std::vector<long long> during, after;
        data::PurgeOutcome outcome;
        const long long began = benchsupport::monotonicNs();
        {
            data::PurgeRun purge(
                [&](const std::atomic<bool>& stop) {
                    data::PurgePace pace;
                    pace.stop = &stop;
                    return data::purgeDeletedCards(file, data::localNow(),
                                                   settings::DiasExcluidosMantidos, pace);
                },
                [&](const data::PurgeOutcome& o) { outcome = o; });
            while (!purge.Ended()) {
                during.push_back(storeCard());
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
        const long long took = benchsupport::monotonicNs() - began;
        for (std::size_t i = 0; i < during.size(); ++i) {
            after.push_back(storeCard());
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (!outcome.failure.empty() || outcome.rows < kCleared || during.empty()) {
            state.SkipWithError("the purge did not remove the cleared cards");
            break;
        }
        const auto median = [](std::vector<long long> v) {
            std::sort(v.begin(), v.end());
            return static_cast<double>(v[v.size() / 2]) / 1000.0;
        };
        const auto longest = [](const std::vector<long long>& v) {
            return static_cast<double>(*std::max_element(v.begin(), v.end())) / 1000.0;
        };
        state.SetIterationTime(median(during) / 1e6);
        state.counters["during_us"] = median(during);
        state.counters["during_max_us"] = longest(during);
        state.counters["after_us"] = median(after);
        state.counters["after_max_us"] = longest(after);
        state.counters["stores"] = static_cast<double>(during.size());
        state.counters["purge_s"] = static_cast<double>(took) / 1e9;
    }
}

// Clearing a list that changed since it was read: every stored card compared with the list's,
// the listed ones moved into the deleted cards card by card.
void BM_ClearListedCards(benchmark::State& state) {
    const int cards = static_cast<int>(state.range(0));
    static int tables = 0;  // a full table of its own for every clearing
    for (auto _ : state) {
        state.PauseTiming();
        const std::string use = "Clear" + std::to_string(++tables);
        const fs::path file = Tables::Get().File(cards, use);
        std::vector<data::ListedCard> listed;
        {
            data::Query list("qryFicha2", Tables::Get().Alias(cards, use), kCardQuery, false, data::Session::Default());
            list.Open();
            listed.reserve(static_cast<std::size_t>(list.RecordCount()));
            for (list.First(); !list.Eof(); list.Next()) {
                data::CardFingerprint fingerprint;
                for (int f = 0; f < list.FieldCount(); ++f) {
                    fingerprint.Add(list.FieldDefAt(f).name, list.ValueAt(list.RecNo(), f));
                }
                listed.push_back({list.FieldByName("CONTROLE").AsInteger(), fingerprint.Sum()});
            }
        }
        data::SqliteCardStore store(file, std::make_shared<data::SqliteDatabase>(file), 1);
        state.ResumeTiming();

        // The list as read, and the database changed since: compared card by card.
        const data::ClearResult cleared =
            store.ClearAsListed([&] { return listed; }, data::localNow(), {});

        state.PauseTiming();
        if (cleared.deleted != cards) {
            state.SkipWithError("not every listed card was cleared");
            break;
        }
        state.ResumeTiming();
    }
}

void BM_QuickCheck(benchmark::State& state) {
    const fs::path file = Tables::Get().File(static_cast<int>(state.range(0)), "Safety");
    for (auto _ : state) {
        if (data::quickCheck(file)) {
            state.SkipWithError("the quick check found damage");
            break;
        }
    }
}

BENCHMARK(BM_PlainStepLoop)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenCardQuery)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainStepLoopAfterOutsideWrite)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenCardQueryAfterOutsideWrite)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenCardQueryWithGaps)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenCardQueryWithoutIndex)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(5)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenAndReadEveryField)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainInsert)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(200)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StoreCard)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(200)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DeleteCardKept)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(50)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
// A round of a million cards copies two tables of 0.7 GB and clears them: seconds. The sizes
// run are DALVEK_BENCH_CLEAR_CARDS (a list such as "10000,100000,1000000"; 10,000 and 100,000
// when unset), so that only a run that asks for it clears a million.
const bool kClearCardsRegistered = [] {
    std::vector<int> sizes{10000, 100000};
    if (const char* asked = std::getenv("DALVEK_BENCH_CLEAR_CARDS"); asked && *asked) {
        sizes.clear();
        std::string list = asked;
        for (std::size_t at = 0; at < list.size();) {
            const std::size_t comma = std::min(list.find(',', at), list.size());
            sizes.push_back(std::atoi(list.substr(at, comma - at).c_str()));
            at = comma + 1;
        }
    }
    for (const int n : sizes) {
        benchmark::RegisterBenchmark("BM_ClearCardsKept", BM_ClearCardsKept)
            ->Arg(n)
            ->Iterations(n >= 1000000 ? 3 : 5)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();
BENCHMARK(BM_ClearListedCards)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreCardDuringPurge)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuickCheck)->Arg(10000)->Arg(1000000)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
