/*
 * Checks the card database as it is first created, column by column, and the command-line tool
 * that creates it or brings it up to date. Some tests call data::createDatabase directly; the
 * others run the built tool through runTool and judge its exit status and text. Either way the
 * resulting file is then opened through a separate RawDatabase connection, or compared as bytes.
 * Connections that write cards sit in inner blocks, because they must be closed before the file's
 * bytes are taken for comparison.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "data/EngineError.h"
#include "data/Schema.h"
#include "data/Session.h"
#include "tests/support/Files.h"
#include "tests/support/RawDatabase.h"
#include "tests/support/TempDataFolder.h"

namespace fs = std::filesystem;
using testsupport::RawDatabase;
using testsupport::TempDataFolder;

namespace {

struct Column {
    std::string name;
    std::string type;
};

// The card table as the program knows it, column by column.
std::vector<Column> expectedFicha() {
    // The order matters, since the test compares by position: 3 columns here, 4 series of 31 days,
    // then 5 totals, which makes 3 + 124 + 5 = 132. The names are compared letter for letter with
    // the table's.
    std::vector<Column> c = {
        {"CONTROLE", "INTEGER"}, {"NOME", "VARCHAR(40)"}, {"MES", "VARCHAR(15)"}};
    const std::pair<const char*, const char*> series[] = {
        {"DIA", "SMALLINT"}, {"H_DIRUNA", "TIME"}, {"H_NOTURNA", "TIME"}, {"H_EXTRA", "TIME"}};
    for (const auto& [prefix, type] : series) {
        // A series is complete before the next begins: DIA1 to DIA31, then H_DIRUNA1 and so on,
        // not day by day.
        for (int n = 1; n <= 31; ++n) {
            c.push_back({prefix + std::to_string(n), type});
        }
    }
    // H_NOTURNA without a number is a column of its own, beside H_NOTURNA1 to H_NOTURNA31 above,
    // and has another type.
    for (const char* total : {"T_HDIURNA", "T_HNOTURNA", "T_EXTRA", "H_NOTURNA", "H_MENOR"}) {
        c.push_back({total, "VARCHAR(15)"});
    }
    return c;
}

std::vector<Column> columnsOf(RawDatabase& db, const std::string& table) {
    std::vector<Column> out;
    const auto count = db.Int("SELECT count(*) FROM pragma_table_info('" + table + "')");
    for (std::int64_t i = 0; i < count.value_or(0); ++i) {
        const std::string at =
            " FROM pragma_table_info('" + table + "') WHERE cid = " + std::to_string(i);
        out.push_back({*db.Text("SELECT name" + at), *db.Text("SELECT type" + at)});
    }
    return out;
}

struct ToolRun {
    int status;
    std::string output;
};

// The command goes through the shell, which splits the arguments into words: "--atualizar" and a
// folder in one string reach the tool as two. Errors are merged into the output, so a test can
// look for a message without knowing which stream carried it.
ToolRun runTool(const std::string& arguments) {
    const std::string command = std::string(DALVEK_CRIAR_TABELAS) + " " + arguments + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string output;
    char buffer[256];
    // Reads until the tool closes its output, and only then collects its status. Lines longer than
    // the buffer arrive in pieces and are joined again.
    while (pipe && std::fgets(buffer, sizeof buffer, pipe)) {
        output += buffer;
    }
    const int status = pipe ? ::pclose(pipe) : -1;
    // A tool ended by a signal, or a pipe that couldn't be opened, gives -1, which no normal exit
    // status equals.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

class SchemaTest : public ::testing::Test {
protected:
    // Starts without a database, since createDatabase refuses a folder that already has one.
    TempDataFolder folder{TempDataFolder::Tables::None};
};

TEST_F(SchemaTest, CreatesBothTablesColumnByColumnInWalMode) {
    const fs::path file = data::createDatabase(folder.DataFolder());
    EXPECT_EQ(file, folder.DatabaseFile());

    RawDatabase db(file);
    const auto ficha = columnsOf(db, "FICHA");
    const auto expected = expectedFicha();
    // Stops the test here on a mismatch, so that the loop below can't index past the end of ficha.
    ASSERT_EQ(ficha.size(), 132u);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("FICHA column " + std::to_string(i + 1));
        EXPECT_EQ(ficha[i].name, expected[i].name);
        EXPECT_EQ(ficha[i].type, expected[i].type);
    }
    // SQLite gives pk as the column's place in the primary key, counted from 1, and 0 for columns
    // outside it.
    EXPECT_EQ(db.Int("SELECT pk FROM pragma_table_info('FICHA') WHERE name = 'CONTROLE'"), 1);

    const auto info = columnsOf(db, "Info");
    ASSERT_EQ(info.size(), 3u);
    EXPECT_EQ(info[0].name, "Nome_Empresa");
    EXPECT_EQ(info[0].type, "VARCHAR(60)");
    EXPECT_EQ(info[1].name, "P_Noturno1");
    EXPECT_EQ(info[1].type, "TIME");
    EXPECT_EQ(info[2].name, "P_Noturno2");
    EXPECT_EQ(info[2].type, "TIME");

    // WAL mode is recorded in the file itself, so this new connection sees what the creation set.
    EXPECT_EQ(db.Text("PRAGMA journal_mode"), "wal");
    EXPECT_EQ(db.Int("SELECT count(*) FROM FICHA"), 0);
    EXPECT_EQ(db.Int("SELECT count(*) FROM Info"), 0);
    // Beside them, empty, the tables of later versions.
    EXPECT_EQ(db.Int("SELECT count(*) FROM sqlite_schema WHERE type = 'table'"),
              static_cast<std::int64_t>(2 + data::addedTables().size()));
    for (const data::AddedTable& added : data::addedTables()) {
        EXPECT_EQ(db.Int("SELECT count(*) FROM " + added.name), 0) << added.name;
    }
    EXPECT_EQ(db.Text("SELECT tbl_name FROM sqlite_schema WHERE type = 'index' AND name = '" +
                      std::string(data::kCardKeyIndex) + "'"),
              "FICHA");
}

TEST_F(SchemaTest, CreatesAMissingDataFolderAndLeavesNoTemporaryFile) {
    const fs::path dados = folder.Root() / "novo" / "Dados";
    data::createDatabase(dados);
    // The exact list of names also rules out a leftover -wal or -shm file.
    EXPECT_EQ(testsupport::namesIn(dados), std::vector<std::string>{"dalvek.db"});
}

TEST_F(SchemaTest, NeverTouchesAnExistingDatabaseOrJournal) {
    // SQLite finds a journal by the database's name, so a new dalvek.db beside an old journal
    // could take it for its own. A lone journal must therefore stop the creation as well.
    for (const char* existing : {"dalvek.db", "dalvek.db-wal", "dalvek.db-journal"}) {
        SCOPED_TRACE(existing);
        const fs::path dados = folder.Root() / existing;
        fs::create_directories(dados);
        std::ofstream(dados / existing) << "a card the operator cares about";
        EXPECT_THROW(data::createDatabase(dados), data::EngineError);
        EXPECT_EQ(testsupport::fileContents(dados / existing), "a card the operator cares about");
        if (std::string(existing) != "dalvek.db") {
            EXPECT_FALSE(fs::exists(dados / "dalvek.db"));
        }
    }
}

TEST_F(SchemaTest, ToolCreatesTheTablesThenRefusesToTouchThem) {
    const ToolRun first = runTool(folder.DataFolder().string());
    EXPECT_EQ(first.status, 0) << first.output;
    {
        // Closing this last connection moves the card from the WAL into dalvek.db, so the bytes
        // read next include it.
        RawDatabase db(folder.DatabaseFile());
        db.InsertCard(1, "Maria");
    }
    const std::string before = testsupport::fileContents(folder.DatabaseFile());
    struct stat st {};
    ::stat(folder.DatabaseFile().c_str(), &st);

    const ToolRun second = runTool(folder.DataFolder().string());
    EXPECT_NE(second.status, 0);
    EXPECT_NE(second.output.find("already exists"), std::string::npos) << second.output;
    EXPECT_NE(second.output.find(folder.DatabaseFile().string()), std::string::npos);

    struct stat after {};
    ::stat(folder.DatabaseFile().c_str(), &after);
    EXPECT_EQ(testsupport::fileContents(folder.DatabaseFile()), before);
    // Equal bytes would also result from writing the same content again; the inode and the
    // modification time show that the file was neither replaced nor rewritten.
    EXPECT_EQ(after.st_ino, st.st_ino);
    EXPECT_EQ(after.st_mtim.tv_nsec, st.st_mtim.tv_nsec);
    RawDatabase db(folder.DatabaseFile());
    EXPECT_EQ(db.Text("SELECT NOME FROM FICHA WHERE CONTROLE = 1"), "Maria");
}

// A file made by an older version has no index of the card numbers: the tool adds it, changing
// no table and no card, and says so; once there, it changes nothing. It never creates a file.
TEST_F(SchemaTest, ToolBringsAnOlderFileUpToDateChangingNoCard) {
    data::createDatabase(folder.DataFolder());
    {
        RawDatabase db(folder.DatabaseFile());
        // Without the index the file has the shape of an older one.
        db.Exec(std::string("DROP INDEX ") + data::kCardKeyIndex);
        db.InsertCard(1, "Maria");
        db.InsertCard(7, "José");
    }
    const ToolRun first = runTool("--atualizar " + folder.DataFolder().string());
    EXPECT_EQ(first.status, 0) << first.output;
    EXPECT_NE(first.output.find("Índice das fichas acrescentado"), std::string::npos)
        << first.output;
    {
        RawDatabase db(folder.DatabaseFile());
        EXPECT_EQ(db.Int("SELECT count(*) FROM sqlite_schema WHERE name = '" +
                         std::string(data::kCardKeyIndex) + "'"),
                  1);
        EXPECT_EQ(db.Ints("SELECT CONTROLE FROM FICHA ORDER BY 1"),
                  (std::vector<std::int64_t>{1, 7}));
        // This check also compares the index entries with the table's rows, so an index that
        // missed a card would show here.
        EXPECT_EQ(db.Text("PRAGMA integrity_check"), "ok");
    }
    const std::string before = testsupport::fileContents(folder.DatabaseFile());
    const ToolRun second = runTool("--atualizar " + folder.DataFolder().string());
    EXPECT_EQ(second.status, 0) << second.output;
    EXPECT_NE(second.output.find("já está atualizado"), std::string::npos) << second.output;
    EXPECT_EQ(testsupport::fileContents(folder.DatabaseFile()), before);

    const fs::path empty = folder.Root() / "vazia";
    fs::create_directories(empty);
    const ToolRun missing = runTool("--atualizar " + empty.string());
    EXPECT_EQ(missing.status, 1) << missing.output;
    EXPECT_NE(missing.output.find("nada foi alterado"), std::string::npos) << missing.output;
    EXPECT_TRUE(fs::is_empty(empty));
    // Status 2 means wrong use, here a missing folder argument; status 1 above means a proper
    // request that couldn't be carried out.
    EXPECT_EQ(runTool("--atualizar").status, 2);
}

TEST_F(SchemaTest, ToolWithoutAFolderShowsItsUse) {
    const ToolRun run = runTool("");
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.output.find("uso:"), std::string::npos);
}

}  // namespace
