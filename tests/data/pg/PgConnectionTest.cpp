#include "data/pg/PgConnection.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>

#include "data/pg/PgError.h"
#include "data/pg/PgTransaction.h"
#include "net/LoopbackPort.h"
#include "net/SilentPeer.h"
#include "pg/PgPassFile.h"
#include "pg/PgServer.h"
#include "pg/RawServer.h"

using data::EngineError;
using data::pg::PgConnection;
using data::pg::PgError;
using data::pg::PgFailure;
using data::pg::PgTransaction;
using testsupport::PgPassFile;
using testsupport::PgServer;
using testsupport::RawServer;
using Clock = std::chrono::steady_clock;

namespace {

// The failure an action throws; fails the test when it throws none.
PgError pgErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const PgError& e) {
        return e;
    }
    ADD_FAILURE() << "no PgError";
    return PgError(PgFailure::Refused, "");
}

double secondsOf(const std::function<void()>& action) {
    const auto start = Clock::now();
    action();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

class PgConnectionTest : public ::testing::Test {
  protected:
    PgConnectionTest() { server.CreateDatabase("dalvek"); }
    std::string Conninfo() const { return server.SocketConninfo("dalvek"); }

    PgServer server;
};

TEST_F(PgConnectionTest, ValuesTravelAsBoundParametersExactly) {
    PgConnection c(Conninfo());
    c.Exec("CREATE TABLE t (n SMALLINT, nome VARCHAR(40), h TIME)");
    const std::string sly = "x'); DROP TABLE t; --";
    const std::string accented = "João Conceição Ñandú € ü";
    c.Exec("INSERT INTO t VALUES ($1, $2, $3)", {"1", sly, "08:30:00"});
    c.Exec("INSERT INTO t VALUES ($1, $2, $3)", {"2", accented, std::nullopt});
    const auto rows = c.Exec("SELECT n, nome, h FROM t WHERE n >= $1 ORDER BY n", {"1"});
    ASSERT_EQ(rows.Rows(), 2);
    EXPECT_EQ(rows.Text(0, 1), sly);
    EXPECT_EQ(rows.Text(0, 2), "08:30:00");
    EXPECT_EQ(rows.Value(1, 1), accented);
    EXPECT_TRUE(rows.IsNull(1, 2));
    EXPECT_EQ(rows.Value(1, 2), std::nullopt);
    EXPECT_EQ(rows.ColumnName(1), "nome");
    EXPECT_EQ(c.Exec("UPDATE t SET h = $1", {"23:59:59"}).AffectedRows(), 2);
}

TEST_F(PgConnectionTest, SettingsInForceAfterConnecting) {
    // The program's encoding wins over the connection string's; a time-out of its own is kept.
    PgConnection c(Conninfo() + " client_encoding=LATIN1 connect_timeout=3");
    EXPECT_EQ(c.Option("client_encoding"), "UTF8");
    EXPECT_EQ(c.Option("connect_timeout"), "3");
    EXPECT_EQ(c.Exec("SHOW client_encoding").Text(0, 0), "UTF8");
    EXPECT_EQ(c.Exec("SHOW lock_timeout").Text(0, 0), "1s");
    EXPECT_EQ(c.Exec("SELECT application_name FROM pg_stat_activity WHERE pid = "
                     "pg_backend_pid()")
                  .Text(0, 0),
              "Sistema Dalvek");

    PgConnection plain(Conninfo());
    EXPECT_EQ(plain.Option("connect_timeout"),
              std::to_string(PgConnection::kConnectTimeoutSeconds));
}

TEST_F(PgConnectionTest, AFailedStatementSaysSoInPortugueseAndTheConnectionGoesOn) {
    PgConnection c(Conninfo());
    const PgError e = pgErrorOf([&] { c.Exec("SELEC 1"); });
    EXPECT_EQ(e.Failure(), PgFailure::Refused);
    EXPECT_EQ(e.SqlState(), "42601");
    EXPECT_EQ(std::string(e.what()),
              "O servidor de dados recusou a operação.\nERROR: syntax error at or near \"SELEC\"");

    const PgError missing = pgErrorOf([&] { c.Exec("Select * from Ficha"); });
    EXPECT_EQ(missing.SqlState(), "42P01");
    EXPECT_NE(missing.ServerText().find("relation \"ficha\" does not exist"), std::string::npos);

    EXPECT_FALSE(c.IsLost());
    EXPECT_EQ(c.Exec("SELECT 1 + $1::int", {"1"}).Text(0, 0), "2");
}

TEST_F(PgConnectionTest, TransactionCommitsOrLeavesNothing) {
    PgConnection c(Conninfo());
    c.Exec("CREATE TABLE t (k INTEGER PRIMARY KEY)");
    {
        PgTransaction t(c);
        c.Exec("INSERT INTO t VALUES (1)");
    }  // not committed
    EXPECT_FALSE(c.InTransaction());
    {
        PgTransaction t(c);
        c.Exec("INSERT INTO t VALUES (2)");
        t.Commit();
    }
    {
        // A failed statement spoils the transaction: its commit is a failure, nothing is stored.
        PgTransaction t(c);
        c.Exec("INSERT INTO t VALUES (3)");
        EXPECT_THROW(c.Exec("INSERT INTO t VALUES (2)"), PgError);
        EXPECT_TRUE(c.TransactionFailed());
        const PgError e = pgErrorOf([&] { t.Commit(); });
        EXPECT_EQ(e.Failure(), PgFailure::Refused);
        EXPECT_NE(std::string(e.what()).find("nada dela foi gravado"), std::string::npos);
    }
    EXPECT_FALSE(c.InTransaction());
    EXPECT_EQ(c.Exec("SELECT string_agg(k::text, ',' ORDER BY k) FROM t").Text(0, 0), "2");
}

TEST_F(PgConnectionTest, ATakenKeyAndALockedRowAreToldApart) {
    PgConnection c(Conninfo());
    c.Exec("CREATE TABLE ficha (controle INTEGER PRIMARY KEY, nome VARCHAR(40))");
    c.Exec("INSERT INTO ficha VALUES (1, 'Ana')");

    const PgError taken = pgErrorOf([&] { c.Exec("INSERT INTO ficha VALUES (1, 'Bia')"); });
    EXPECT_EQ(taken.Failure(), PgFailure::KeyTaken);
    EXPECT_EQ(taken.SqlState(), "23505");
    EXPECT_EQ(std::string(taken.what()).rfind("O servidor de dados já tem um registro", 0), 0u);

    // Another computer holds the row: the update gives up after the lock time-out.
    RawServer other(Conninfo());
    other.Exec("BEGIN");
    other.Exec("SELECT * FROM ficha WHERE controle = 1 FOR UPDATE");
    PgError locked(PgFailure::Refused, "");
    const double waited = secondsOf([&] {
        locked = pgErrorOf([&] { c.Exec("UPDATE ficha SET nome = 'Bia' WHERE controle = 1"); });
    });
    EXPECT_EQ(locked.Failure(), PgFailure::RowLocked);
    EXPECT_EQ(locked.SqlState(), "55P03");
    EXPECT_GE(waited, PgConnection::kLockTimeoutMs / 1000.0 * 0.9);
    EXPECT_LT(waited, 5.0);
    other.Exec("ROLLBACK");
    EXPECT_EQ(c.Exec("UPDATE ficha SET nome = 'Bia' WHERE controle = 1").AffectedRows(), 1);
}

TEST(PgFailureOfSqlState, ClassesThatMatterToTheProgram) {
    const std::pair<const char*, PgFailure> cases[] = {
        {"08006", PgFailure::ConnectionLost}, {"08000", PgFailure::ConnectionLost},
        {"57P01", PgFailure::ConnectionLost}, {"57P03", PgFailure::ConnectionLost},
        {"55P03", PgFailure::RowLocked},      {"40P01", PgFailure::RowLocked},
        {"40001", PgFailure::RowLocked},      {"23505", PgFailure::KeyTaken},
        {"23502", PgFailure::Refused},        {"22001", PgFailure::Refused},
        {"57014", PgFailure::Refused},        {"", PgFailure::Refused},
    };
    for (const auto& [state, failure] : cases) {
        EXPECT_EQ(data::pg::failureForSqlState(state), failure) << state;
    }
}

TEST_F(PgConnectionTest, PasswordComesFromThePasswordFileOnly) {
    server.CreateRole("escritorio", "senha-certa");
    const std::string conninfo = server.LoopbackConninfo("dalvek", "escritorio");
    const std::string entry = "127.0.0.1:" + std::to_string(server.Port()) + ":*:escritorio:";
    const struct {
        const char* name;
        std::string passFile;
        const char* serverSays;
    } refused[] = {
        {"wrong password", entry + "senha-errada",
         "password authentication failed for user \"escritorio\""},
        {"no password at all", "", "no password supplied"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name);
        PgPassFile passFile(r.passFile);
        const PgError e = pgErrorOf([&] { PgConnection c(conninfo); });
        EXPECT_EQ(e.Failure(), PgFailure::Connect);
        const std::string message = e.what();
        EXPECT_EQ(message.rfind("Não foi possível conectar ao servidor de dados.\n", 0), 0u)
            << message;
        EXPECT_NE(message.find(r.serverSays), std::string::npos) << message;
    }
    PgPassFile right(entry + "senha-certa");
    PgConnection c(conninfo);
    EXPECT_EQ(c.Exec("SELECT current_user").Text(0, 0), "escritorio");
}

TEST(PgConninfo, APasswordOrAnUnreadableTextIsRefusedBeforeConnecting) {
    const struct {
        const char* conninfo;
        const char* message;  // empty: accepted
    } cases[] = {
        {"host=servidor dbname=dalvek password=segredo", "~/.pgpass"},
        {"postgresql://escritorio:segredo@servidor/dalvek", "~/.pgpass"},
        {"host='servidor", "escrita de forma inválida"},
        {"hots=servidor", "escrita de forma inválida"},
        {"host=servidor dbname=dalvek password=''", ""},
        {"host='a password=segredo'", ""},  // a host name with blanks, no password
        {"dalvek", ""},                     // a plain database name
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.conninfo);
        std::string message;
        try {
            data::pg::checkConninfo(c.conninfo);
        } catch (const EngineError& e) {
            message = e.what();
        }
        if (*c.message == '\0') {
            EXPECT_EQ(message, "");
        } else {
            EXPECT_NE(message.find(c.message), std::string::npos) << message;
        }
    }
    // The connection itself refuses before anything is sent: no server listens there.
    EXPECT_THROW(PgConnection("host=192.0.2.250 password=segredo"), EngineError);
}

using testsupport::SilentPeer;

TEST(PgUnreachable, AHostThatNeverAnswersFailsWithinTheConnectTimeout) {
    SilentPeer peer;
    PgError e(PgFailure::Refused, "");
    const double waited = secondsOf([&] {
        e = pgErrorOf([&] {
            PgConnection c("host=127.0.0.1 port=" + std::to_string(peer.Port()) +
                           " dbname=dalvek user=escritorio");
        });
    });
    EXPECT_EQ(e.Failure(), PgFailure::Connect);
    EXPECT_EQ(std::string(e.what()).rfind("Não foi possível conectar ao servidor de dados.\n", 0),
              0u);
    EXPECT_NE(e.ServerText().find("timeout expired"), std::string::npos) << e.what();
    EXPECT_GE(waited, PgConnection::kConnectTimeoutSeconds - 1.0);
    EXPECT_LT(waited, PgConnection::kConnectTimeoutSeconds + 3.0);
}

TEST(PgUnreachable, AClosedPortFailsAtOnce) {
    const int port = testsupport::freeLoopbackPort();
    PgError e(PgFailure::Refused, "");
    const double waited = secondsOf([&] {
        e = pgErrorOf([&] {
            PgConnection c("host=127.0.0.1 port=" + std::to_string(port) + " dbname=dalvek");
        });
    });
    EXPECT_EQ(e.Failure(), PgFailure::Connect);
    EXPECT_NE(e.ServerText().find("Connection refused"), std::string::npos) << e.what();
    EXPECT_LT(waited, 2.0);
}

TEST_F(PgConnectionTest, AServerStoppedAndStartedAgainIsALostConnectionThenANewOne) {
    PgConnection c(Conninfo());
    c.Exec("CREATE TABLE t (k INTEGER PRIMARY KEY)");
    const std::string counted = "SELECT count(*) FROM t WHERE k > $1";
    EXPECT_EQ(c.ExecCached(counted, {"0"}).Text(0, 0), "0");  // prepared on this session
    server.Stop();

    const PgError lost = pgErrorOf([&] { c.Exec("SELECT 1"); });
    EXPECT_EQ(lost.Failure(), PgFailure::ConnectionLost);
    EXPECT_EQ(std::string(lost.what()).rfind("A conexão com o servidor de dados foi perdida.\n", 0),
              0u)
        << lost.what();
    EXPECT_TRUE(c.IsLost());
    EXPECT_EQ(pgErrorOf([&] { c.Exec("SELECT 1"); }).Failure(), PgFailure::ConnectionLost);

    // Down: neither a new connection nor a reconnection can be made, and both say why.
    EXPECT_EQ(pgErrorOf([&] { PgConnection again(Conninfo()); }).Failure(), PgFailure::Connect);
    const PgError down = pgErrorOf([&] { c.Reconnect(); });
    EXPECT_EQ(down.Failure(), PgFailure::Connect);
    EXPECT_FALSE(down.ServerText().empty());
    EXPECT_TRUE(c.IsLost());

    server.Start();
    c.Reconnect();
    EXPECT_FALSE(c.IsLost());
    EXPECT_EQ(c.Exec("SHOW lock_timeout").Text(0, 0), "1s");
    c.Exec("INSERT INTO t VALUES (1)");
    EXPECT_EQ(c.ExecCached(counted, {"0"}).Text(0, 0), "1");  // prepared again on the new one
    PgConnection fresh(Conninfo());
    EXPECT_EQ(fresh.Exec("SELECT count(*) FROM t").Text(0, 0), "1");
}

TEST_F(PgConnectionTest, ATransactionCutByTheServerStoppingLeavesNothing) {
    PgConnection c(Conninfo());
    c.Exec("CREATE TABLE t (k INTEGER PRIMARY KEY)");
    {
        PgTransaction t(c);
        c.Exec("INSERT INTO t VALUES (1)");
        server.Stop();
        EXPECT_EQ(pgErrorOf([&] { t.Commit(); }).Failure(), PgFailure::ConnectionLost);
    }  // the guard leaves the lost connection alone, without throwing
    server.Start();
    PgConnection fresh(Conninfo());
    EXPECT_EQ(fresh.Exec("SELECT count(*) FROM t").Text(0, 0), "0");
}

}  // namespace
