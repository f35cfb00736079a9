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
//   opened) on the server against the same on the SQLite file.
//
// Run with --benchmark_repetitions=5 and compare the medians.
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/Alias.h"
#include "data/Query.h"
#include "data/Schema.h"
#include "data/Session.h"
#include "data/StandardQueries.h"
#include "data/TableShape.h"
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
};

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

BENCHMARK(BM_ServerFinalizeCard)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainInsertCard)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ServerOpenCardList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ServerOpenCardListAfterAnotherWrote)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainReadCardList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartOnServer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartOnFile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
