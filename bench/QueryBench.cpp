// Opening and reading the card table through the engine, against a plain sqlite3_step loop over
// the same rows, for tables of 1,000 to 1,000,000 cards (copied from tables made once, see
// bench/support/Cards.h): opening as the program does after every stored card, after another
// program wrote, over a table with gaps in its numbers, and over an older file without the index
// of the card numbers; storing a card against a plain insert; and what the data-safety steps
// cost at those sizes (the backup before a delete, the matching delete, clearing as listed, the
// quick check). Run with --benchmark_repetitions=5 and compare the medians.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "bench/support/Cards.h"
#include "data/Alias.h"
#include "data/cards/Backups.h"
#include "data/cards/CardDeletion.h"
#include "data/cards/SqliteCardStore.h"
#include "data/sqlite/SqliteDatabase.h"
#include "data/sqlite/Connection.h"
#include "data/sqlite/Integrity.h"
#include "data/Query.h"
#include "data/Schema.h"
#include "data/Session.h"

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

// What the data-safety steps cost with many cards: the backup taken before a delete or a
// clearing (VACUUM INTO a new file, made durable), the delete of one card as it was listed (its
// number and content compared and the card deleted in one write transaction), the clearing of
// every listed card as listed, and the quick integrity check of the whole file.
void BM_BackupBeforeDelete(benchmark::State& state) {
    const fs::path file = Tables::Get().File(static_cast<int>(state.range(0)), "Safety");
    data::Backups backups(file, 1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(backups.Take().path);
    }
}

// The card's fingerprint as the list read it, then its matching delete; stored again after.
void BM_DeleteCardAsListed(benchmark::State& state) {
    const int cards = static_cast<int>(state.range(0));
    const fs::path file = Tables::Get().File(cards, "Safety");
    data::SqliteCardStore store(file, std::make_shared<data::SqliteDatabase>(file), 1);
    Plain plain(file);
    sqlite3_stmt* insert = nullptr;
    check(sqlite3_prepare_v2(plain.db, insertSql().c_str(), -1, &insert, nullptr), plain.db);
    const int last = highestCard(file);
    for (auto _ : state) {
        state.PauseTiming();
        data::Query list("qryFicha2", Tables::Get().Alias(cards, "Safety"), kCardQuery, false, data::Session::Default());
        list.Open();
        list.Last();
        data::CardFingerprint fingerprint;
        for (int f = 0; f < list.FieldCount(); ++f) {
            fingerprint.Add(list.FieldDefAt(f).name, list.ValueAt(list.RecNo(), f));
        }
        const data::ListedCard card{list.FieldByName("CONTROLE").AsInteger(), fingerprint.Sum()};
        list.Close();
        state.ResumeTiming();

        const bool deleted = store.DeleteAsListed(card, data::localNow());

        state.PauseTiming();
        bindCard(insert, last);
        check(sqlite3_step(insert), plain.db);
        sqlite3_reset(insert);
        if (!deleted) {
            state.SkipWithError("the listed card was not deleted");
            break;
        }
        state.ResumeTiming();
    }
    sqlite3_finalize(insert);
}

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
BENCHMARK(BM_BackupBeforeDelete)
    ->Arg(10000)
    ->Arg(1000000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeleteCardAsListed)
    ->Arg(10000)
    ->Arg(1000000)
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClearListedCards)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuickCheck)->Arg(10000)->Arg(1000000)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
