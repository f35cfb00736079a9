// The engine over a PostgreSQL server of the benchmark's own (started in a temporary folder, as
// the tests start theirs), with 10,000 cards stored, each operation against its floor in the same
// run:
//
// - finalizing a 31-day card as the window does on the engine (post the new card, reopen both
//   card queries, the list on its last row; the card is deleted outside the timed part) against
//   a plain libpq insert of the same row in a transaction of its own (BEGIN, INSERT, COMMIT);
// - opening the card list (qryFicha2 opened, a screenful of rows read, on its last row) against
//   a plain libpq read of every row of the same query; the same after another connection wrote;
// - the engine's part of a start (the tables' shape checked, the company and card queries
//   opened) on the server against the same on the SQLite file;
// - deleting a card as listed, kept among the deleted cards, against the plain DELETE of the row
//   and INSERT of it into ficha_excluida in a transaction of their own, in the same rounds;
// - clearing every card as listed (nothing written since the list, kept among the deleted) with
//   10,000 and 100,000 cards (DALVEK_BENCH_SERVER_CLEAR_CARDS for other sizes) against the two
//   plain statements that keep and delete them, INSERT ... SELECT and DELETE, in the same rounds.
//
// Run with --benchmark_repetitions=5 and compare the medians.
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/support/Clock.h"
#include "data/Alias.h"
#include "data/Query.h"
#include "data/Schema.h"
#include "data/Session.h"
#include "data/StandardQueries.h"
#include "data/TableShape.h"
#include "data/cards/CardStore.h"
#include "data/cards/DeletedCards.h"
#include "data/pg/PgConnection.h"
#include "data/pg/PgDatabase.h"
#include "data/pg/ServerSchema.h"
#include "pg/PgServer.h"

namespace fs = std::filesystem;

namespace {

constexpr int kCards = 10000;
constexpr int kColumns = 132;

// The values of a realistic card, in column order: name, month, 31 day numbers, 22 worked days
// with extra and night hours, and the totals.
std::vector<std::optional<std::string>> cardValues(int controle) {
    std::vector<std::optional<std::string>> v(kColumns);
    v[0] = std::to_string(controle);
    v[1] = "Funcionário número " + std::to_string(controle) + " da Silva";
    v[2] = "Setembro";
    for (int d = 1; d <= 31; ++d) {
        v[static_cast<std::size_t>(2 + d)] = std::to_string(d);
        if (d <= 22) {
            v[static_cast<std::size_t>(64 + d)] = "00:45:00";  // H_NOTURNAd
            v[static_cast<std::size_t>(95 + d)] = "01:30:00";  // H_EXTRAd
        }
    }
    v[127] = "176:00:00";
    v[128] = "16:30:00";
    v[129] = "33:00:00";
    v[131] = "00:00:00";
    return v;
}

std::string insertSql() {
    std::string sql = "INSERT INTO ficha VALUES ($1";
    for (int i = 2; i <= kColumns; ++i) {
        sql += ", $" + std::to_string(i);
    }
    return sql + ")";
}

// Sets a card's values into the pending row, as the calculation page does.
void fillCard(data::Query& q, int controle) {
    const auto values = cardValues(controle);
    for (int i = 0; i < kColumns; ++i) {
        if (values[static_cast<std::size_t>(i)]) {
            q.FieldAt(i).SetAsString(*values[static_cast<std::size_t>(i)]);
        }
    }
}

// A plain libpq connection: the floor.
struct Plain {
    PGconn* conn;
    explicit Plain(const std::string& conninfo) : conn(PQconnectdb(conninfo.c_str())) {
        if (PQstatus(conn) != CONNECTION_OK) {
            throw std::runtime_error(PQerrorMessage(conn));
        }
    }
    ~Plain() { PQfinish(conn); }
    void Exec(const std::string& sql, const std::vector<std::optional<std::string>>& params = {}) {
        std::vector<const char*> values;
        for (const auto& p : params) {
            values.push_back(p ? p->c_str() : nullptr);
        }
        PGresult* r = PQexecParams(conn, sql.c_str(), static_cast<int>(values.size()), nullptr,
                                   values.data(), nullptr, nullptr, 0);
        const auto status = PQresultStatus(r);
        PQclear(r);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            throw std::runtime_error(PQerrorMessage(conn));
        }
    }
};

// The server, a data folder on it with 10,000 cards, and a data folder with the SQLite file of
// the same cards; reached through the aliases "Servidor" and "Arquivo".
class Setup {
  public:
    static Setup& Get() {
        static Setup setup;
        return setup;
    }
    std::string conninfo;

    // A database of its own holding the tables and, in `modelo`, `cards` cards to fill them
    // again from, with a data folder naming it under the alias "Zerar<cards>". Made once.
    const std::string& ClearingDatabase(int cards);

    ~Setup() {
        data::Session::Default().Close();
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

  private:
    Setup() {
        std::string pattern = (fs::temp_directory_path() / "dalvek-server-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        root_ = pattern;
        data::Session::Default();  // made first, so it outlives this object
        ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
        server_ = std::make_unique<testsupport::PgServer>();
        server_->CreateDatabase("dalvek");
        conninfo = server_->SocketConninfo("dalvek");
        {
            data::pg::PgConnection c(conninfo);
            data::pg::createServerTables(c);
        }
        Plain plain(conninfo);
        plain.Exec("BEGIN");
        for (int c = 1; c <= kCards; ++c) {
            plain.Exec(insertSql(), cardValues(c));
        }
        plain.Exec("COMMIT");
        plain.Exec("INSERT INTO info VALUES ('Padaria', '22:00:00', '05:00:00')");
        plain.Exec("VACUUM ANALYZE");

        const fs::path onServer = root_ / "servidor";
        fs::create_directories(onServer);
        std::ofstream(onServer / "servidor.conf")
            << "host = " << server_->SocketFolder() << "\nport = " << server_->Port()
            << "\ndbname = dalvek\nuser = " << testsupport::PgServer::kAdmin << "\n";
        const fs::path inFile = root_ / "arquivo";
        data::createDatabase(inFile);
        data::AliasConfig config;
        config.Load();
        config.AddStandardAlias("Servidor", onServer.string() + "/", "PARADOX");
        config.AddStandardAlias("Arquivo", inFile.string() + "/", "PARADOX");
        config.Save();
        data::Session::Default().Open();
        // The same cards in the file, through the engine itself.
        data::Query cards("copia", "Arquivo", "Select * from FICHA order by Controle", true, data::Session::Default());
        cards.Open();
        for (int c = 1; c <= kCards; ++c) {
            cards.Insert();
            fillCard(cards, c);
            cards.Post();
        }
    }

    fs::path root_;
    std::unique_ptr<testsupport::PgServer> server_;
    std::map<int, std::string> clearing_;
};

// The values of cardValues as the server makes them for every n of generate_series.
std::string generatedCards(int cards) {
    std::string values = "n, 'Funcionário número ' || n || ' da Silva', 'Setembro'";
    for (int d = 1; d <= 31; ++d) {
        values += ", " + std::to_string(d);
    }
    for (int d = 1; d <= 31; ++d) {
        values += ", NULL";  // H_DIRUNAd
    }
    for (const char* hours : {"'00:45:00'", "'01:30:00'"}) {
        for (int d = 1; d <= 31; ++d) {
            values += std::string(", ") + (d <= 22 ? hours : "NULL");
        }
    }
    values += ", '176:00:00', '16:30:00', '33:00:00', NULL, '00:00:00'";
    return "SELECT " + values + " FROM generate_series(1, " + std::to_string(cards) + ") AS n";
}

const std::string& Setup::ClearingDatabase(int cards) {
    if (const auto it = clearing_.find(cards); it != clearing_.end()) {
        return it->second;
    }
    const std::string name = "zerar" + std::to_string(cards);
    server_->CreateDatabase(name);
    const std::string database = server_->SocketConninfo(name);
    {
        data::pg::PgConnection c(database);
        data::pg::createServerTables(c);
    }
    Plain plain(database);
    plain.Exec("CREATE TABLE modelo AS SELECT * FROM ficha WHERE false");
    plain.Exec("INSERT INTO modelo " + generatedCards(cards));
    const fs::path folder = root_ / name;
    fs::create_directories(folder);
    std::ofstream(folder / "servidor.conf")
        << "host = " << server_->SocketFolder() << "\nport = " << server_->Port()
        << "\ndbname = " << name << "\nuser = " << testsupport::PgServer::kAdmin << "\n";
    data::AliasConfig config;
    config.Load();
    config.AddStandardAlias("Zerar" + std::to_string(cards), folder.string() + "/", "PARADOX");
    config.Save();
    data::Session::Default().Close();
    data::Session::Default().Open();
    return clearing_.emplace(cards, database).first->second;
}

// The queries of the window, over one alias.
struct Queries {
    explicit Queries(const std::string& alias)
        : qryFicha("qryFicha", alias, "Select * from FICHA\norder by Controle", true, data::Session::Default()),
          qryFicha2("qryFicha2", alias, "Select * from Ficha\norder by Controle", false, data::Session::Default()),
          qryInfo("qryInfo", alias, "Select * from Info", true, data::Session::Default()),
          qryExcluir("qryExcluir", alias, "delete from Ficha\nwhere CONTROLE =:controle", false, data::Session::Default()) {
        qryExcluir.DefineParam("controle", data::FieldKind::Integer);
    }
    data::Query qryFicha;
    data::Query qryFicha2;
    data::Query qryInfo;
    data::Query qryExcluir;
};

void BM_ServerFinalizeCard(benchmark::State& state) {
    Setup::Get();
    Queries q("Servidor");
    q.qryFicha.Open();
    q.qryFicha2.Open();
    const int controle = kCards + 1;
    for (auto _ : state) {
        state.PauseTiming();
        q.qryFicha.Insert();
        fillCard(q.qryFicha, controle);
        state.ResumeTiming();
        q.qryFicha.Post();
        q.qryFicha.Close();
        q.qryFicha.Open();
        q.qryFicha2.Close();
        q.qryFicha2.Open();
        q.qryFicha2.Last();
        benchmark::DoNotOptimize(q.qryFicha2.FieldByName("NOME").AsString());
        state.PauseTiming();
        q.qryExcluir.ParamByName("controle").SetAsInteger(controle);
        q.qryExcluir.ExecSQL();
        state.ResumeTiming();
    }
}

void BM_PlainInsertCard(benchmark::State& state) {
    Plain plain(Setup::Get().conninfo);
    const auto values = cardValues(kCards + 1);
    const std::string sql = insertSql();
    for (auto _ : state) {
        plain.Exec("BEGIN");
        plain.Exec(sql, values);
        plain.Exec("COMMIT");
        state.PauseTiming();
        plain.Exec("DELETE FROM ficha WHERE controle = $1", {values[0]});
        state.ResumeTiming();
    }
}

void BM_ServerOpenCardList(benchmark::State& state) {
    Setup::Get();
    Queries q("Servidor");
    for (auto _ : state) {
        q.qryFicha2.Close();
        q.qryFicha2.Open();
        for (int row = 0; row < 20; ++row) {  // a screenful of the grid
            benchmark::DoNotOptimize(q.qryFicha2.ValueAt(row, 1));
        }
        q.qryFicha2.Last();
        benchmark::DoNotOptimize(q.qryFicha2.FieldByName("NOME").AsString());
    }
}

// The same after another computer stored and deleted a card: the keys are read again.
void BM_ServerOpenCardListAfterAnotherWrote(benchmark::State& state) {
    Queries q("Servidor");
    Plain other(Setup::Get().conninfo);
    const auto values = cardValues(kCards + 2);
    for (auto _ : state) {
        state.PauseTiming();
        other.Exec(insertSql(), values);
        other.Exec("DELETE FROM ficha WHERE controle = $1", {values[0]});
        state.ResumeTiming();
        q.qryFicha2.Close();
        q.qryFicha2.Open();
        for (int row = 0; row < 20; ++row) {
            benchmark::DoNotOptimize(q.qryFicha2.ValueAt(row, 1));
        }
        q.qryFicha2.Last();
        benchmark::DoNotOptimize(q.qryFicha2.FieldByName("NOME").AsString());
    }
}

void BM_PlainReadCardList(benchmark::State& state) {
    Plain plain(Setup::Get().conninfo);
    for (auto _ : state) {
        PGresult* r = PQexec(plain.conn, "Select * from Ficha\norder by Controle");
        benchmark::DoNotOptimize(PQntuples(r));
        PQclear(r);
    }
}

// The engine's part of a start: a session connected afresh, the tables' shape, both queries.
void startOn(const std::string& alias) {
    data::Session& session = data::Session::Default();
    session.Close();
    session.Open();
    if (const auto server =
            std::dynamic_pointer_cast<data::pg::PgDatabase>(session.Connect(alias))) {
        benchmark::DoNotOptimize(data::pg::checkServerTableShape(server->Server()));
    } else {
        benchmark::DoNotOptimize(data::checkTableShape(session.DatabaseFile(alias)));
    }
    Queries q(alias);
    q.qryInfo.Open();
    q.qryFicha.Open();
    benchmark::DoNotOptimize(q.qryInfo.FieldByName("Nome_Empresa").AsString());
}

void BM_StartOnServer(benchmark::State& state) {
    Setup::Get();
    for (auto _ : state) {
        startOn("Servidor");
    }
}

void BM_StartOnFile(benchmark::State& state) {
    Setup::Get();
    for (auto _ : state) {
        startOn("Arquivo");
    }
}

// ---- the deleted cards ------------------------------------------------------------------

// FICHA's columns of the kept table, as the server names them.
std::string keptColumns() {
    std::string columns;
    for (const std::string& c : data::keptColumns("FICHA_EXCLUIDA")) {
        columns += (columns.empty() ? "" : ", ") + c;
    }
    return columns;
}

// The engine's delete of the last card as listed (PgCardStore::DeleteAsListed: the row locked
// and compared, the batch made, the card with its year and days moved, one transaction), and,
// in the same round in an order drawn at random, its floor: BEGIN, the plain DELETE of the row,
// the plain INSERT of the same values into ficha_excluida, COMMIT. The card is stored again
// after each.
void BM_ServerDeleteCardKept(benchmark::State& state) {
    Setup::Get();
    Queries q("Servidor");
    const auto store = data::openCardStore(data::Session::Default(), "Servidor", 1);
    Plain plain(Setup::Get().conninfo);
    const auto values = cardValues(kCards);
    std::string keep = "INSERT INTO ficha_excluida VALUES (1";
    for (int i = 1; i <= kColumns; ++i) {
        keep += ", $" + std::to_string(i);
    }
    keep += ")";
    const std::string insert = insertSql();
    std::mt19937 order(97531);
    benchsupport::PairedSamples paired;
    for (auto _ : state) {
        q.qryFicha2.Close();
        q.qryFicha2.Open();
        q.qryFicha2.Last();
        const data::ListedCard card = data::listedCardAt(q.qryFicha2, q.qryFicha2.RecNo());
        long long engineNs = 0, floorNs = 0;
        bool deleted = false;
        const bool floorFirst = order() % 2 == 0;
        for (int turn = 0; turn < 2; ++turn) {
            const long long start = benchsupport::monotonicNs();
            if ((turn == 0) == floorFirst) {
                plain.Exec("BEGIN");
                plain.Exec("DELETE FROM ficha WHERE controle = $1", {values[0]});
                plain.Exec(keep, values);
                plain.Exec("COMMIT");
                floorNs = benchsupport::monotonicNs() - start;
            } else {
                deleted = store->DeleteAsListed(card, data::localNow());
                engineNs = benchsupport::monotonicNs() - start;
            }
            plain.Exec(insert, values);
            plain.Exec("DELETE FROM ficha_excluida");
            plain.Exec("DELETE FROM exclusao");
        }
        if (!deleted) {
            state.SkipWithError("the listed card was not deleted");
            break;
        }
        paired.Add(engineNs, floorNs);
        state.SetIterationTime(static_cast<double>(engineNs) / 1e9);
    }
    state.counters["engine_us"] = paired.OperationMedianUs();
    state.counters["floor_us"] = paired.FloorMedianUs();
    state.counters["ratio"] = paired.MedianRatio();
}

// "Zerar" on the server as the engine does it while nothing was written since the list was read
// (PgCardStore::ClearAsListed: the change counter as the list left it, every card moved with
// INSERT ... SELECT and the plain DELETE, one transaction; the list as the window read it is
// given), against the two plain statements,
// INSERT INTO ficha_excluida ... SELECT ... FROM ficha and DELETE FROM ficha, in one
// transaction. Each round fills the table afresh for each, outside the time, in an order drawn
// at random.
void BM_ServerClearCardsKept(benchmark::State& state) {
    const int cards = static_cast<int>(state.range(0));
    const std::string& database = Setup::Get().ClearingDatabase(cards);
    const std::string alias = "Zerar" + std::to_string(cards);
    Plain plain(database);
    const std::string columns = keptColumns();
    const auto refill = [&] {
        plain.Exec("DELETE FROM ficha_excluida");
        plain.Exec("DELETE FROM exclusao");
        plain.Exec("INSERT INTO ficha SELECT * FROM modelo");
        plain.Exec("VACUUM ANALYZE ficha");
    };
    std::mt19937 order(86420);
    benchsupport::PairedSamples paired;
    for (auto _ : state) {
        long long engineNs = 0, floorNs = 0;
        int cleared = 0;
        const bool floorFirst = order() % 2 == 0;
        for (int turn = 0; turn < 2; ++turn) {
            refill();
            if ((turn == 0) == floorFirst) {
                const long long start = benchsupport::monotonicNs();
                plain.Exec("BEGIN");
                plain.Exec("INSERT INTO ficha_excluida (lote, " + columns + ") SELECT 1, " +
                           columns + " FROM ficha");
                plain.Exec("DELETE FROM ficha");
                plain.Exec("COMMIT");
                floorNs = benchsupport::monotonicNs() - start;
            } else {
                // The list read as the window reads it: the store told first.
                const auto store = data::openCardStore(data::Session::Default(), alias, 1);
                store->ListAboutToBeRead();
                data::Query list("qryFicha2", alias, "Select * from Ficha\norder by Controle",
                                 false, data::Session::Default());
                list.Open();
                const std::vector<data::ListedCard> listed = data::listedCards(list);
                list.Close();
                const long long start = benchsupport::monotonicNs();
                cleared =
                    store->ClearAsListed([&] { return listed; }, data::localNow(), {}).deleted;
                engineNs = benchsupport::monotonicNs() - start;
            }
        }
        if (cleared != cards) {
            state.SkipWithError("not every listed card was cleared");
            break;
        }
        paired.Add(engineNs, floorNs);
        state.SetIterationTime(static_cast<double>(engineNs) / 1e9);
    }
    state.counters["engine_us"] = paired.OperationMedianUs();
    state.counters["floor_us"] = paired.FloorMedianUs();
    state.counters["ratio"] = paired.MedianRatio();
}

BENCHMARK(BM_ServerFinalizeCard)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainInsertCard)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ServerOpenCardList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ServerOpenCardListAfterAnotherWrote)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainReadCardList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartOnServer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartOnFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ServerDeleteCardKept)->Iterations(50)->UseManualTime()->Unit(benchmark::kMillisecond);
const bool kClearCardsRegistered = [] {
    std::vector<int> sizes{10000, 100000};
    if (const char* asked = std::getenv("DALVEK_BENCH_SERVER_CLEAR_CARDS"); asked && *asked) {
        sizes.clear();
        const std::string list = asked;
        for (std::size_t at = 0; at < list.size();) {
            const std::size_t comma = std::min(list.find(',', at), list.size());
            sizes.push_back(std::atoi(list.substr(at, comma - at).c_str()));
            at = comma + 1;
        }
    }
    for (const int n : sizes) {
        benchmark::RegisterBenchmark("BM_ServerClearCardsKept", BM_ServerClearCardsKept)
            ->Arg(n)
            ->Iterations(n >= 1000000 ? 3 : 5)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace

BENCHMARK_MAIN();
