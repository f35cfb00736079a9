/*
 * Compares the tables the program makes on a PostgreSQL server with those of its SQLite file, and
 * runs the dalvek-criar-tabelas tool as a process of its own. Tables are made through a
 * PgConnection or the tool, and a separate RawServer then looks at the result in the server's
 * catalog. Most expected columns are read from a fresh SQLite file, so a change of schema has to
 * reach both engines. The other tests cover field names, refusals that must leave the database as
 * it was, and the upgrade of older tables.
 */
#include "data/pg/ServerSchema.h"

#include "data/Schema.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "ToolRun.h"
#include "data/sqlite/Connection.h"
#include "data/EngineError.h"
#include "data/sqlite/SqlText.h"
#include "data/StandardQueries.h"
#include "data/sqlite/Statement.h"
#include "data/pg/PgConnection.h"
#include "data/pg/ResultNames.h"
#include "data/pg/ServerSettings.h"
#include "pg/PgPassFile.h"
#include "pg/PgServer.h"
#include "pg/RawServer.h"
#include "tests/support/FailureText.h"
#include "tests/support/RawDatabase.h"
#include "tests/support/TempDataFolder.h"

using data::EngineError;
using data::pg::PgConnection;
using data::pg::programColumnNames;
using pgtest::runTool;
using testsupport::PgServer;
using testsupport::RawServer;
using testsupport::TempDataFolder;

namespace {

// One column as either engine describes it, once names and types are put in the server's form. The
// defaulted comparison lets whole tables be compared as vectors, order included.
struct Column {
    std::string name;
    std::string type;
    bool operator==(const Column&) const = default;
};

// GoogleTest finds this by the namespace of its argument, so it has to stay beside Column; without
// it a failed comparison would print raw bytes.
void PrintTo(const Column& c, std::ostream* os) {
    *os << c.name << " " << c.type;
}

// The server's type for each declared type of the SQLite schema.
std::string serverType(const std::string& declared) {
    // The cut at 7 keeps the bracket and the length: "VARCHAR(40)" becomes "character
    // varying(40)".
    if (declared.starts_with("VARCHAR(")) {
        return "character varying" + declared.substr(7);
    }
    if (declared == "TIME") {
        return "time without time zone";
    }
    return data::lowerAscii(declared);  // SMALLINT, INTEGER
}

// The columns of a table of the file made by dalvek-criar-tabelas, as the server should have them.
std::vector<Column> fileColumnsOnAServer(const std::string& table) {
    TempDataFolder folder;
    testsupport::RawDatabase db(folder.DatabaseFile());
    std::vector<Column> columns;
    // A table the file lacks gives a count of 0 and so an empty list, not an error.
    const auto count = db.Int("SELECT count(*) FROM pragma_table_info('" + table + "')");
    for (std::int64_t i = 0; i < count.value_or(0); ++i) {
        // cid is the column's position counted from 0, so the loop yields the columns in the order
        // of their declaration.
        const std::string at =
            " FROM pragma_table_info('" + table + "') WHERE cid = " + std::to_string(i);
        // The server folds unquoted names to lower case while SQLite keeps them as written, so the
        // file's names are lowered before comparing.
        columns.push_back({data::lowerAscii(*db.Text("SELECT name" + at)),
                           serverType(*db.Text("SELECT type" + at))});
    }
    return columns;
}

// Positions above 0 leave out the server's system columns, and dropped columns stay in the catalog
// until filtered. format_type includes the length, so a VARCHAR of the wrong size is a difference.
// The regclass cast makes an unknown table fail instead of giving no columns.
std::vector<Column> serverColumns(RawServer& server, const std::string& table) {
    std::vector<Column> columns;
    for (const auto& row : server.Rows(
             "SELECT attname, format_type(atttypid, atttypmod) FROM pg_attribute "
             "WHERE attrelid = $1::regclass AND attnum > 0 AND NOT attisdropped ORDER BY attnum",
             {table})) {
        columns.push_back({*row[0], *row[1]});
    }
    return columns;
}

// The text of the engine's failure, "" for none.
constexpr auto errorOf = &testsupport::failureText<EngineError>;

class ServerTablesTest : public ::testing::Test {
  protected:
    // Each test has a server of its own with an empty database "dalvek". The member `server` is
    // already built when this body runs, although it is declared further down.
    ServerTablesTest() { server.CreateDatabase("dalvek"); }
    std::string Conninfo() const { return server.SocketConninfo("dalvek"); }

    PgServer server;
};

TEST_F(ServerTablesTest, MakesTheFilesColumnsWithTheirTypesAndTheKey) {
    PgConnection c(Conninfo());
    data::pg::createServerTables(c);

    RawServer raw(Conninfo());
    const auto ficha = serverColumns(raw, "ficha");
    // ASSERT and not EXPECT: with fewer columns the test stops here, before ficha[34] could reach
    // past the end.
    ASSERT_EQ(ficha.size(), 132u);
    EXPECT_EQ(ficha, fileColumnsOnAServer("FICHA"));
    // Two columns checked against fixed text, so that a mistake in serverType cannot hide in a
    // comparison that relies on it.
    EXPECT_EQ(ficha[1], (Column{"nome", "character varying(40)"}));
    EXPECT_EQ(ficha[34], (Column{"h_diruna1", "time without time zone"}));
    EXPECT_EQ(serverColumns(raw, "info"), fileColumnsOnAServer("Info"));
    // info is asked for but absent from the expected rows: it must have no constraint at all.
    EXPECT_EQ(raw.Rows("SELECT conrelid::regclass::text, pg_get_constraintdef(oid) "
                       "FROM pg_constraint WHERE connamespace = 'public'::regnamespace "
                       "AND conrelid::regclass::text IN ('ficha', 'info', 'dalvek_versoes')"),
              (std::vector<RawServer::Row>{{"ficha", "PRIMARY KEY (controle)"},
                                           {"dalvek_versoes", "PRIMARY KEY (tabela)"}}));
    // The tables kept beside them, column by column as in the file, each with its key.
    for (const data::AddedTable& added : data::addedTables()) {
        SCOPED_TRACE(added.name);
        const std::string name = data::lowerAscii(added.name);
        EXPECT_EQ(serverColumns(raw, name), fileColumnsOnAServer(added.name));
        // empregador is the one added table expected to have no primary key.
        const bool keyless = name == "empregador";
        EXPECT_EQ(raw.Text("SELECT count(*) FROM pg_constraint WHERE contype = 'p' AND "
                           "conrelid = '" + name + "'::regclass"),
                  keyless ? "0" : "1");
    }
    // Making the tables writes no row, neither a card nor a line of Info.
    EXPECT_EQ(raw.Text("SELECT (SELECT count(*) FROM ficha) + (SELECT count(*) FROM info)"), "0");
}

// The program's own query texts, unchanged, and the field names it reads from them.
TEST_F(ServerTablesTest, TheProgramsQueriesRunAsWrittenAndNameTheirFieldsAsOnSqlite) {
    PgConnection c(Conninfo());
    data::pg::createServerTables(c);
    TempDataFolder folder;
    auto file = data::Connection::Open(folder.DatabaseFile());

    // The session only serves to build the queries; they are not opened here, and just their SQL
    // texts are used.
    data::StandardQueries queries{data::Session::Default()};
    for (const data::Query* q :
         {&queries.qryFicha, &queries.qryFicha2, &queries.qryInfo, &queries.qryControle}) {
        SCOPED_TRACE(q->SQL());
        // The statement is prepared but not stepped, which is enough for SQLite to know its column
        // names.
        data::Statement sqlite(*file, q->SQL());
        std::vector<std::string> sqliteNames;
        for (int i = 0; i < sqlite.ColumnCount(); ++i) {
            sqliteNames.push_back(data::resultColumnName(sqlite.ColumnName(i)));
        }
        const data::pg::PgResult result = c.Exec(q->SQL());
        std::vector<std::string> serverNames;
        for (int i = 0; i < result.Columns(); ++i) {
            serverNames.push_back(result.ColumnName(i));
        }
        // The server answers in lower case and calls an aggregate just "max". programColumnNames
        // uses the query's text to get back the names the program looks fields up by.
        EXPECT_EQ(programColumnNames(q->SQL(), serverNames), sqliteNames);
    }

    const std::string max = queries.qryControle.SQL();
    // An aggregate over no rows still returns one row, so Value(0, 0) can be read.
    EXPECT_EQ(c.Exec(max).Value(0, 0), std::nullopt);  // empty table: null
    c.Exec("INSERT INTO FICHA (CONTROLE, NOME) VALUES ($1, $2)", {"7", "Ana"});
    EXPECT_EQ(c.Exec(max).Value(0, 0), "7");
    // Exactly the one card inserted above is affected.
    EXPECT_EQ(c.Exec(queries.qryZerar.SQL()).AffectedRows(), 1);
}

TEST(ProgramColumnNames, SchemaSpellingAndAggregates) {
    // An aggregate is named after its argument as spelled in the query, with the spaces around it
    // trimmed, unless it has an alias. The word 'from' inside a text must not end the list of
    // columns. A name the schema lacks, such as outra, passes unchanged, and schema names get
    // their spelling back even when the text is not SQL.
    const struct {
        const char* sql;
        std::vector<std::string> server;
        std::vector<std::string> program;
    } cases[] = {
        {"Select Max(Controle) from Ficha", {"max"}, {"MAX OF Controle"}},
        {"select count(*), max( controle ) from ficha",
         {"count", "max"},
         {"COUNT OF *", "MAX OF controle"}},
        {"select 'from', Max(Controle)\nfrom Ficha",
         {"?column?", "max"},
         {"?column?", "MAX OF Controle"}},
        {"Select max(Controle) as maior from Ficha", {"maior"}, {"maior"}},
        {"Select * from Info",
         {"nome_empresa", "p_noturno1", "p_noturno2"},
         {"Nome_Empresa", "P_Noturno1", "P_Noturno2"}},
        {"Select nome, t_hdiurna, outra from Ficha",
         {"nome", "t_hdiurna", "outra"},
         {"NOME", "T_HDIURNA", "outra"}},
        {"não é SQL", {"h_diruna1"}, {"H_DIRUNA1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(programColumnNames(c.sql, c.server), c.program);
    }
    // The 132 columns of FICHA and the 3 of Info; the added tables are not in this list.
    EXPECT_EQ(data::pg::schemaColumnNames().size(), 132u + 3u);
}

TEST_F(ServerTablesTest, NeverTouchesATableThatExists) {
    // One name taken, then the other, then both, the last with a view: a view occupies the name as
    // a table does. Each case keeps a value 41 that has to survive the refusal.
    const struct {
        const char* existing;  // made beforehand, holding one row "41" in `kept`
        const char* kept;
        const char* tables;  // how many of the names exist afterwards
        const char* message;
    } cases[] = {
        {"CREATE TABLE Ficha (x INTEGER); INSERT INTO ficha VALUES (41)", "ficha", "1",
         "já tem a tabela ficha: nada foi alterado."},
        {"CREATE TABLE info (x TEXT); INSERT INTO info VALUES ('41')", "info", "1",
         "já tem a tabela info: nada foi alterado."},
        {"CREATE TABLE ficha (x TEXT); CREATE VIEW info AS SELECT '41' AS x", "info", "2",
         "já tem as tabelas ficha e info: nada foi alterado."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.existing);
        // The difference of addresses is the case's index, giving d0, d1 and d2. It works only
        // because `c` is a reference into the array; a copy would have an unrelated address.
        const std::string database = "d" + std::to_string(&c - cases);
        server.CreateDatabase(database);
        RawServer raw(server.SocketConninfo(database));
        raw.Exec(c.existing);
        PgConnection connection(server.SocketConninfo(database));
        EXPECT_NE(errorOf([&] { data::pg::createServerTables(connection); }).find(c.message),
                  std::string::npos);
        // The refusal must not leave the caller's connection inside a transaction.
        EXPECT_FALSE(connection.InTransaction());
        EXPECT_EQ(raw.Text("SELECT x::text FROM " + std::string(c.kept)), "41");
        // In the first two cases a count of 1 shows that the free name was not used either: the
        // tables are made together or not at all.
        EXPECT_EQ(raw.Text("SELECT count(*) FROM pg_class WHERE relname IN ('ficha', 'info')"),
                  c.tables);
    }
}

TEST_F(ServerTablesTest, RefusesADatabaseThatDoesNotKeepUtf8) {
    // LATIN1 cannot hold every character a UTF-8 text may have, so the database is refused before
    // any table is made, as the empty list below confirms.
    server.CreateDatabase("latin", "LATIN1");
    PgConnection c(server.SocketConninfo("latin"));
    EXPECT_NE(errorOf([&] { data::pg::createServerTables(c); })
                  .find("\"latin\" guarda os textos em LATIN1; as tabelas do programa precisam "
                        "de um banco em UTF8"),
              std::string::npos);
    EXPECT_TRUE(data::pg::existingServerTables(c).empty());
}

TEST_F(ServerTablesTest, TheToolMakesThemOnceByConnectionOrByTheFoldersSettings) {
    // The exit status tells the outcomes apart: 0 when the work is done, 1 when it is refused or
    // fails, 2 when the command line is wrong.
    const auto first = runTool(DALVEK_CRIAR_TABELAS, {"--servidor", Conninfo()});
    EXPECT_EQ(first.status, 0) << first.output;
    EXPECT_EQ(first.output,
              "Tabelas FICHA e Info criadas no banco de dados \"dalvek\" do "
              "servidor.\n");
    const auto again = runTool(DALVEK_CRIAR_TABELAS, {"--servidor", Conninfo()});
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.output,
              "dalvek-criar-tabelas: nada foi criado: O banco de dados \"dalvek\" "
              "já tem as tabelas ficha e info: nada foi alterado.\n");

    // An office's settings: its own role over TCP, the password in its .pgpass only.
    server.CreateRole("escritorio", "senha do escritório");
    server.CreateDatabase("escritorio", "UTF8", "escritorio");
    // The fields are host, port, database, user and password, and the first four must match the
    // settings below. The object has to outlive the run of the tool, which gets this process's
    // environment.
    testsupport::PgPassFile passFile("127.0.0.1:" + std::to_string(server.Port()) +
                                     ":escritorio:escritorio:senha do escritório");
    TempDataFolder folder;
    // The temporary stream closes at the end of this statement, so the settings are complete on
    // the disk when the tool starts.
    std::ofstream(folder.DataFolder() / data::pg::kServerSettingsFileName)
        << "# o servidor do escritório\nhost = 127.0.0.1\nport = " << server.Port()
        << "\ndbname = escritorio\nuser = escritorio\n";
    const auto office =
        runTool(DALVEK_CRIAR_TABELAS, {"--servidor-da-pasta", folder.DataFolder().string()});
    EXPECT_EQ(office.status, 0) << office.output;
    RawServer raw(server.SocketConninfo("escritorio"));
    // The owner shows who made the table: the role named in the folder's settings and not the
    // administrator.
    EXPECT_EQ(raw.Text("SELECT tableowner FROM pg_tables WHERE tablename = 'ficha'"), "escritorio");

    const auto noSettings = runTool(DALVEK_CRIAR_TABELAS, {"--servidor-da-pasta", "/nada"});
    EXPECT_EQ(noSettings.status, 1);
    EXPECT_NE(noSettings.output.find("A pasta /nada não tem o arquivo servidor.conf."),
              std::string::npos);
    // An option without its value must stop at the usage message. The second check makes sure the
    // option was not taken for a path and created in the working folder.
    for (const char* option : {"--servidor", "--servidor-da-pasta"}) {
        const auto usage = runTool(DALVEK_CRIAR_TABELAS, {option});
        EXPECT_EQ(usage.status, 2);
        EXPECT_FALSE(std::filesystem::exists(option));
    }
}

}  // namespace

namespace {

// A server whose tables an older version made: FICHA and Info only, with a card. The shape check
// names what is missing and the command that adds it; the tool, given the data folder, adds the
// tables on the server the folder names, and touches no card.
TEST_F(ServerTablesTest, AnOlderServerIsUpgradedInPlaceByTheFoldersCommand) {
    RawServer raw(Conninfo());
    // schemaSql alone stands for the old state: it makes FICHA and Info without the added tables.
    raw.Exec(std::string(data::schemaSql()));
    raw.Exec("INSERT INTO ficha (controle, nome, mes) VALUES (5, 'Antiga', 'Março')");
    PgConnection c(Conninfo());
    const auto problems = data::pg::checkServerTableShape(c);
    EXPECT_TRUE(data::onlyAddedTablesMissing(problems));
    // Exactly one problem for each added table. The counter of changes, which the tool brings up
    // to date below, is not reported as a fault of shape.
    EXPECT_EQ(problems.size(), data::addedTables().size());

    TempDataFolder folder;
    // libpq takes a host that begins with a slash as the folder of a Unix socket, so the settings
    // file can lead to the test's server without TCP.
    std::ofstream(folder.DataFolder() / data::pg::kServerSettingsFileName)
        << "host = " << server.SocketFolder() << "\nport = " << server.Port()
        << "\ndbname = dalvek\nuser = " << PgServer::kAdmin << "\n";
    const auto upgraded =
        runTool(DALVEK_CRIAR_TABELAS, {"--atualizar", folder.DataFolder().string()});
    EXPECT_EQ(upgraded.status, 0) << upgraded.output;
    // Only the beginning and the end of the message are fixed, so the list of added tables may
    // grow in between.
    EXPECT_TRUE(upgraded.output.starts_with("Tabelas CARTAO, CARTAO_DIA,")) << upgraded.output;
    EXPECT_TRUE(upgraded.output.ends_with(
        " acrescentadas no banco de dados \"dalvek\" do servidor.\nContador de mudanças das "
        "fichas atualizado no banco de dados \"dalvek\" do servidor.\n"))
        << upgraded.output;
    // The connection opened before the upgrade sees the new tables, with nothing left to report.
    EXPECT_TRUE(data::pg::checkServerTableShape(c).empty());
    EXPECT_EQ(raw.Text("SELECT nome FROM ficha WHERE controle = 5"), "Antiga");

    const auto again =
        runTool(DALVEK_CRIAR_TABELAS, {"--atualizar", folder.DataFolder().string()});
    // A second upgrade is a success that does nothing, with status 0, whereas making the tables a
    // second time is refused with status 1.
    EXPECT_EQ(again.status, 0) << again.output;
    EXPECT_EQ(again.output,
              "O banco de dados \"dalvek\" do servidor já está atualizado: nada foi alterado.\n");
}

}  // namespace
