#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "data/Alias.h"
#include "data/EngineError.h"
#include "data/Schema.h"
#include "data/Session.h"
#include "data/StandardQueries.h"
#include "tests/support/FailureText.h"
#include "tests/support/Files.h"
#include "tests/support/RawDatabase.h"
#include "tests/support/TempDataFolder.h"

namespace fs = std::filesystem;
using data::EngineError;
using data::Query;
using testsupport::RawDatabase;
using testsupport::TempDataFolder;

namespace {

// The text of the engine's failure, "" for none.
constexpr auto errorOf = &testsupport::failureText<EngineError>;

TEST(Session, ResolvesTheAliasToTheDatabaseOfItsFolder) {
    TempDataFolder folder;
    auto& session = folder.Session();
    EXPECT_TRUE(session.IsOpen());
    EXPECT_EQ(session.DatabaseFile("Horas"), folder.DatabaseFile());
    // The alias is found whatever the case of its letters.
    EXPECT_EQ(session.DatabaseFile("HORAS"), folder.DatabaseFile());
    const std::string unknown = errorOf([&] { session.DatabaseFile("Outro"); });
    EXPECT_NE(unknown.find("Outro"), std::string::npos) << unknown;
}

TEST(Session, ReconnectingReadsTheAliasFileAnew) {
    TempDataFolder folder;
    auto& session = folder.Session();
    data::AliasConfig config(folder.AliasFile());
    config.Load();
    config.DeleteAlias("Horas");
    config.AddStandardAlias("Horas", "/em/outro/lugar/", "PARADOX");
    config.Save();
    // Saving the alias file does not reach a session already open: it goes on with what it read
    // when it was opened.
    EXPECT_EQ(session.DatabaseFile("Horas"), folder.DatabaseFile());  // still the old one

    session.Close();
    EXPECT_FALSE(session.IsOpen());
    session.Open();
    // Resolving an alias only works out a path, so a folder that does not exist is no error here.
    EXPECT_EQ(session.DatabaseFile("Horas"), fs::path("/em/outro/lugar/dalvek.db"));
}

TEST(Session, ADamagedAliasFileFailsTheReconnection) {
    TempDataFolder folder;
    std::ofstream(folder.AliasFile()) << "nonsense\n";
    auto& session = folder.Session();
    session.Close();
    EXPECT_THROW(session.Open(), EngineError);
    // A failed Open must leave the session closed, not half open with the aliases of before.
    EXPECT_FALSE(session.IsOpen());
}

// A query reaches the tables of the session it is given, wherever the environment points the
// program's own session.
TEST(Session, QueriesRunInTheSessionTheyAreGiven) {
    TempDataFolder folder;
    RawDatabase(folder.DatabaseFile()).InsertCard(7, "Ana");
    TempDataFolder elsewhere;  // the program's configuration now names this folder
    EXPECT_EQ(folder.Session().AliasFile(), folder.AliasFile());
    EXPECT_EQ(data::Session::Default().AliasFile(), elsewhere.AliasFile());

    data::StandardQueries given{folder.Session()};
    data::StandardQueries program{data::Session::Default()};
    given.qryFicha.Open();
    program.qryFicha.Open();
    EXPECT_EQ(given.qryFicha.RecordCount(), 1);
    EXPECT_EQ(given.qryFicha.FieldByName("NOME").AsString(), "Ana");
    EXPECT_EQ(program.qryFicha.RecordCount(), 0);
    given.qryExcluir.ParamByName("controle").SetAsInteger(7);
    EXPECT_EQ(given.qryExcluir.ExecSQL(), 1);
    EXPECT_EQ(RawDatabase(folder.DatabaseFile()).Int("SELECT count(*) FROM FICHA"), 0);
}

// Each way the tables can be missing, tried with every query that reads or writes them.
TEST(Session, MissingFolderFileOrTableFailsWithTheEnginesTextAndCreatesNothing) {
    const struct {
        const char* what;
        const char* message;
    } cases[] = {
        {"folder", "unable to open database file"},
        {"file", "unable to open database file"},
        {"table", "no such table"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDataFolder folder(TempDataFolder::Tables::None);
        const std::string what = c.what;
        if (what == "folder") {
            fs::remove_all(folder.DataFolder());
        } else if (what == "table") {
            // A database that holds another table only.
            data::createDatabase(folder.DataFolder());
            RawDatabase db(folder.DatabaseFile());
            db.Exec("DROP TABLE FICHA; DROP TABLE Info; CREATE TABLE Outra (x INTEGER)");
        }
        const auto before = fs::exists(folder.DataFolder())
                                ? testsupport::namesIn(folder.DataFolder())
                                : std::vector<std::string>{};
        data::StandardQueries q{folder.Session()};
        for (Query* query : {&q.qryFicha, &q.qryFicha2, &q.qryInfo, &q.qryControle}) {
            SCOPED_TRACE(query->Name());
            const std::string error = errorOf([&] { query->Open(); });
            EXPECT_NE(error.find(c.message), std::string::npos) << error;
            EXPECT_NE(error.find(folder.DatabaseFile().string()), std::string::npos) << error;
            EXPECT_FALSE(query->Active());
        }
        for (Query* statement : {&q.qryZerar, &q.qryExcluir}) {
            SCOPED_TRACE(statement->Name());
            const std::string error = errorOf([&] { statement->ExecSQL(); });
            EXPECT_NE(error.find(c.message), std::string::npos) << error;
        }
        if (what == "folder") {
            EXPECT_FALSE(fs::exists(folder.DataFolder()));
        } else {
            // SQLite may leave its shared-memory index beside an existing database; no
            // database file and no table is ever made.
            auto after = testsupport::namesIn(folder.DataFolder());
            std::erase_if(after, [](const std::string& n) {
                return n.ends_with("-shm") || n.ends_with("-wal");
            });
            EXPECT_EQ(after, before);
        }
        if (what == "table") {
            RawDatabase db(folder.DatabaseFile());
            EXPECT_EQ(db.Int("SELECT count(*) FROM sqlite_schema WHERE name IN ('FICHA', 'Info')"),
                      0);
        }
    }
}

TEST(Session, AFileThatIsNoDatabaseFailsWithTheEnginesText) {
    TempDataFolder folder(TempDataFolder::Tables::None);
    std::ofstream(folder.DatabaseFile())
        << "this is a text file, not a database, whatever its name says";
    data::StandardQueries q{folder.Session()};
    // SQLite reads a file's header at the first access, not when the connection is made, so the
    // error comes out of opening the query.
    const std::string error = errorOf([&] { q.qryFicha.Open(); });
    EXPECT_NE(error.find("file is not a database"), std::string::npos) << error;
}

}  // namespace
