// What the queries meet only on a server: rows another computer holds or changed, a number it
// took, and the company row, which has no key.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "data/OperatorMessage.h"
#include "data/Schema.h"
#include "data/StandardQueries.h"
#include "data/pg/PgConnection.h"
#include "data/pg/PgDatabase.h"
#include "data/pg/ServerSchema.h"
#include "pg/EngineFolder.h"
#include "pg/PgServer.h"
#include "pg/RawServer.h"

using data::DataSetState;
using data::EngineError;
using testsupport::Engine;
using testsupport::EngineFolder;
using testsupport::RawServer;

namespace {

EngineError postFailure(data::Query& query) {
    try {
        query.Post();
    } catch (const EngineError& e) {
        return e;
    }
    ADD_FAILURE() << "the post succeeded";
    return EngineError("");
}

class ServerDatabase : public ::testing::Test {
  protected:
    EngineFolder engine{Engine::Server};
    RawServer other{engine.Conninfo()};  // another computer's connection
    data::StandardQueries q{engine.Session()};
};

TEST_F(ServerDatabase, ARowAnotherComputerHoldsFailsAsABusyDatabaseAndStaysPending) {
    other.Exec("INSERT INTO FICHA (CONTROLE, NOME) VALUES (1, 'Ana')");
    q.qryFicha.Open();
    q.qryFicha.Edit();
    q.qryFicha.FieldByName("NOME").SetAsString("Bia");
    other.Exec("BEGIN");
    other.Exec("SELECT * FROM FICHA WHERE CONTROLE = 1 FOR UPDATE");
    const EngineError locked = postFailure(q.qryFicha);
    EXPECT_EQ(data::operatorMessage(locked).rfind(data::busyDatabaseSentence(), 0), 0u)
        << data::operatorMessage(locked);
    EXPECT_EQ(q.qryFicha.State(), DataSetState::Edit);
    other.Exec("ROLLBACK");
    q.qryFicha.Post();
    EXPECT_EQ(other.Text("SELECT NOME FROM FICHA WHERE CONTROLE = 1"), "Bia");
}

TEST_F(ServerDatabase, ANumberAnotherComputerStoredIsAKeyTakenAndNothingIsOverwritten) {
    q.qryFicha.Open();
    q.qryFicha.Insert();
    q.qryFicha.FieldByName("CONTROLE").SetAsInteger(1);
    q.qryFicha.FieldByName("NOME").SetAsString("Minha");
    other.Exec("INSERT INTO FICHA (CONTROLE, NOME) VALUES (1, 'Da outra')");
    EXPECT_TRUE(postFailure(q.qryFicha).IsPrimaryKeyTaken());
    EXPECT_EQ(q.qryFicha.State(), DataSetState::Insert);
    q.qryFicha.FieldByName("CONTROLE").SetAsInteger(2);
    q.qryFicha.Post();
    EXPECT_EQ(other.Text("SELECT string_agg(CONTROLE || ' ' || NOME, ',' ORDER BY 1) FROM FICHA"),
              "1 Da outra,2 Minha");
}

TEST_F(ServerDatabase, TheCompanyRowIsChangedInPlaceAndAChangeMadeMeanwhileIsNeverOverwritten) {
    other.Exec("INSERT INTO Info (Nome_Empresa) VALUES ('Padaria')");
    q.qryInfo.Open();
    for (const char* name : {"Padaria Dois", "Padaria Três"}) {  // each update moves the row
        q.qryInfo.Edit();
        q.qryInfo.FieldByName("Nome_Empresa").SetAsString(name);
        q.qryInfo.Post();
        EXPECT_EQ(other.Text("SELECT Nome_Empresa FROM Info"), name);
    }
    EXPECT_EQ(other.Text("SELECT count(*) FROM Info"), "1");

    q.qryInfo.Edit();
    q.qryInfo.FieldByName("Nome_Empresa").SetAsString("Daqui");
    other.Exec("UPDATE Info SET P_Noturno1 = '22:00:00'");
    EXPECT_FALSE(std::string(postFailure(q.qryInfo).what()).empty());
    EXPECT_EQ(q.qryInfo.State(), DataSetState::Edit);
    EXPECT_EQ(other.Text("SELECT Nome_Empresa || ' ' || P_Noturno1 FROM Info"),
              "Padaria Três 22:00:00");
    q.qryInfo.Cancel();
    q.qryInfo.Close();
    q.qryInfo.Open();
    EXPECT_EQ(q.qryInfo.FieldByName("P_Noturno1").AsString(), "22:00:00");
}

// After a refusal the query reads the company table again: the next post is checked against the
// row as stored now, with the values set before over it, and the one record stays one row.
TEST_F(ServerDatabase, ARefusedChangeOfTheCompanyRowIsTakenOverToTheRowAsStoredNow) {
    const struct {
        const char* what;
        bool stored;            // a row was there when the query read the table
        const char* meanwhile;  // another computer's change
        DataSetState pending;   // the pending row afterwards
        const char* after;      // the table after the next post
    } cases[] = {
        {"changed", true, "UPDATE Info SET P_Noturno1 = '22:00:00'", DataSetState::Edit,
         "Daqui 22:00:00"},
        {"deleted", true, "DELETE FROM Info", DataSetState::Insert, "Daqui -"},
        {"stored on an empty table", false,
         "INSERT INTO Info (Nome_Empresa, P_Noturno1) VALUES ('Outra', '22:00:00')",
         DataSetState::Edit, "Daqui 22:00:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        other.Exec("DELETE FROM Info");
        if (c.stored) {
            other.Exec("INSERT INTO Info (Nome_Empresa) VALUES ('Padaria')");
        }
        q.qryInfo.Close();
        q.qryInfo.Open();
        q.qryInfo.Edit();
        q.qryInfo.FieldByName("Nome_Empresa").SetAsString("Daqui");
        other.Exec(c.meanwhile);
        const EngineError refused = postFailure(q.qryInfo);
        EXPECT_EQ(refused.GetCause(), EngineError::Cause::ChangedMeanwhile);
        EXPECT_EQ(data::operatorMessage(refused).rfind("Outro computador alterou estes dados", 0),
                  0u)
            << data::operatorMessage(refused);
        EXPECT_EQ(q.qryInfo.State(), c.pending);
        EXPECT_EQ(q.qryInfo.FieldByName("Nome_Empresa").AsString(), "Daqui");
        q.qryInfo.Post();
        EXPECT_EQ(other.Text("SELECT string_agg(Nome_Empresa || ' ' || COALESCE(P_Noturno1::text, "
                             "'-'), ',') FROM Info"),
                  c.after);
    }
}

}  // namespace

namespace {

struct ShapeCase {
    const char* name;
    const char* change;  // made to the server's tables
    data::ShapeProblem expected;
};

class ServerTableShape : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(ServerTableShape, IsCheckedAsAFilesTablesAre) {
    EngineFolder engine{Engine::Server};
    data::pg::PgConnection server(engine.Conninfo());
    EXPECT_TRUE(data::pg::checkServerTableShape(server).empty());
    server.Exec(GetParam().change);
    EXPECT_EQ(data::pg::checkServerTableShape(server),
              std::vector<data::ShapeProblem>{GetParam().expected});
}

using Kind = data::ShapeProblem::Kind;
INSTANTIATE_TEST_SUITE_P(
    Changes, ServerTableShape,
    ::testing::Values(
        ShapeCase{"MissingTable", "DROP TABLE info", {Kind::MissingTable, "Info", "", "", ""}},
        ShapeCase{"MissingColumn",
                  "ALTER TABLE ficha DROP COLUMN nome",
                  {Kind::MissingColumn, "FICHA", "NOME", "", ""}},
        ShapeCase{"WrongKind",
                  "ALTER TABLE ficha ALTER COLUMN mes TYPE integer USING NULL",
                  {Kind::WrongKind, "FICHA", "mes", "INTEGER", "VARCHAR(15)"}},
        ShapeCase{"MissingKey",
                  "ALTER TABLE ficha DROP CONSTRAINT ficha_pkey",
                  {Kind::MissingKey, "FICHA", "CONTROLE", "", ""}},
        ShapeCase{"KeyOfTwoColumns",
                  "ALTER TABLE ficha DROP CONSTRAINT ficha_pkey, "
                  "ADD COLUMN setor INTEGER DEFAULT 0, ADD PRIMARY KEY (controle, setor)",
                  {Kind::MissingKey, "FICHA", "CONTROLE", "", ""}},
        ShapeCase{"RequiredColumn",
                  "ALTER TABLE info ADD COLUMN cnpj text NOT NULL",
                  {Kind::RequiredColumn, "Info", "cnpj", "", ""}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// The data folder chooses the engine: its servidor.conf, while there is one, else its file.
TEST(ServerSession, AServerSettingsFileChoosesTheServerAndABadOneIsRefusedNamingItsLine) {
    EngineFolder engine{Engine::Server};
    data::Session& session = engine.Session();
    EXPECT_NE(std::dynamic_pointer_cast<data::pg::PgDatabase>(session.Connect("Horas")), nullptr);

    const auto settings = engine.Folder().DataFolder() / "servidor.conf";
    std::filesystem::rename(settings, engine.Folder().Root() / "servidor.conf");
    data::createDatabase(engine.Folder().DataFolder());
    session.Open();
    EXPECT_EQ(std::dynamic_pointer_cast<data::pg::PgDatabase>(session.Connect("Horas")), nullptr);
    data::StandardQueries q{session};
    q.qryFicha.Open();
    EXPECT_EQ(q.qryFicha.RecordCount(), 0);
    q.qryFicha.Close();

    std::ofstream(settings) << "host = servidor\npassword = segredo\n";
    session.Open();
    try {
        q.qryFicha.Open();
        ADD_FAILURE() << "a settings file with a password was used";
    } catch (const EngineError& e) {
        const std::string message = data::operatorMessage(e);
        EXPECT_NE(message.find("servidor.conf"), std::string::npos) << message;
        EXPECT_NE(message.find("servidor.conf, linha 2: "), std::string::npos) << message;
    }
}

}  // namespace

namespace {

// A server restarted while nothing was being written: the next write finds the connection
// broken before it sends anything and goes to the new one, as if nothing had happened; a server
// still down fails it as no connection, which leaves nothing in doubt.
TEST(ServerRestart, AWriteAfterTheServerRestartedGoesToTheNewConnection) {
    testsupport::PgServer server;
    EngineFolder engine{Engine::Server, &server};
    data::StandardQueries q{engine.Session()};
    q.qryFicha.Open();
    q.qryFicha.Insert();
    q.qryFicha.FieldByName("CONTROLE").SetAsInteger(1);
    q.qryFicha.FieldByName("NOME").SetAsString("Ana");
    server.Stop();
    const std::string down = data::operatorMessage(postFailure(q.qryFicha));
    EXPECT_EQ(down.rfind("Não foi possível conectar ao servidor de dados.\n", 0), 0u) << down;
    server.Start();
    q.qryFicha.Post();
    EXPECT_EQ(RawServer(engine.Conninfo()).Text("SELECT NOME FROM FICHA WHERE CONTROLE = 1"),
              "Ana");

    // Restarted between two writes, with nothing in between to notice.
    server.Stop();
    server.Start();
    q.qryFicha.Insert();
    q.qryFicha.FieldByName("CONTROLE").SetAsInteger(2);
    q.qryFicha.FieldByName("NOME").SetAsString("Bia");
    q.qryFicha.Post();
    // And a read alike.
    server.Stop();
    server.Start();
    q.qryControle.Open();
    EXPECT_EQ(q.qryControle.FieldAt(0).AsInteger(), 2);
}

// The connection breaks while a card's insert is at the server: whether the server stored it is
// unknown. When it had, the retry finds its number taken by that very card and takes it as
// stored; a card that another computer stored under the number meanwhile is still a number
// taken.
TEST(ServerInsertInDoubt, ARetryFindsTheCardItStoredAndNeverStoresItTwice) {
    testsupport::PgServer server;
    for (const bool sameCard : {true, false}) {
        SCOPED_TRACE(sameCard ? "stored before the break" : "another card under its number");
        EngineFolder engine{Engine::Server, &server};
        RawServer other(engine.Conninfo());
        // The insert waits at the server, in a trigger, until its connection is cut.
        other.Exec(
            "CREATE FUNCTION espera() RETURNS trigger LANGUAGE plpgsql AS "
            "$$ BEGIN PERFORM pg_sleep(60); RETURN NEW; END $$");
        other.Exec(
            "CREATE TRIGGER espera BEFORE INSERT ON ficha FOR EACH ROW "
            "EXECUTE FUNCTION espera()");
        data::StandardQueries q{engine.Session()};
        q.qryFicha.Open();
        q.qryFicha.Insert();
        q.qryFicha.FieldByName("CONTROLE").SetAsInteger(1);
        q.qryFicha.FieldByName("NOME").SetAsString("Ana");
        q.qryFicha.FieldByName("H_EXTRA4").SetAsString("01:30");
        std::thread cut([&] {
            RawServer watcher(engine.Conninfo());
            const std::string waiting =
                "SELECT pid FROM pg_stat_activity WHERE datname = current_database() "
                "AND wait_event = 'PgSleep'";
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (watcher.Rows(waiting).empty() && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            watcher.Exec("SELECT pg_terminate_backend(pid) FROM (" + waiting + ") AS w");
        });
        const std::string lost = data::operatorMessage(postFailure(q.qryFicha));
        cut.join();
        EXPECT_EQ(lost.rfind("A conexão com o servidor de dados foi perdida.\n", 0), 0u) << lost;
        other.Exec("DROP TRIGGER espera ON ficha");
        other.Exec(sameCard ? "INSERT INTO FICHA (CONTROLE, NOME, H_EXTRA4) VALUES (1, 'Ana', "
                              "'01:30:00')"
                            : "INSERT INTO FICHA (CONTROLE, NOME) VALUES (1, 'Bia')");
        if (sameCard) {
            q.qryFicha.Post();
            EXPECT_EQ(q.qryFicha.RecordCount(), 1);
            EXPECT_EQ(q.qryFicha.FieldByName("NOME").AsString(), "Ana");
        } else {
            EXPECT_TRUE(postFailure(q.qryFicha).IsPrimaryKeyTaken());
            EXPECT_EQ(q.qryFicha.State(), DataSetState::Insert);
        }
        EXPECT_EQ(other.Text("SELECT count(*) FROM FICHA"), "1");
    }
}

}  // namespace
