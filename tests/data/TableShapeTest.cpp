// The shape of the tables, checked at start: what the program reads and writes must be there,
// of its kind, and nothing may demand a value the program never writes. The file is only read.
#include <gtest/gtest.h>

#include <filesystem>

#include "data/sqlite/Connection.h"
#include "data/sqlite/Integrity.h"
#include "data/Schema.h"
#include "data/TableShape.h"
#include "tests/data/SafetyFixtures.h"
#include "tests/support/RawDatabase.h"
#include "tests/support/TempDataFolder.h"

namespace data {
// GoogleTest finds this function through the namespace of its argument, so it must stand in data
// and not in the unnamed namespace below. With it a failed comparison shows the fields of each
// problem instead of raw bytes; the kind appears as its number.
void PrintTo(const ShapeProblem& p, std::ostream* out) {
    *out << "{" << static_cast<int>(p.kind) << ", " << p.table << ", " << p.column << ", "
         << p.declared << ", " << p.expected << "}";
}
}  // namespace data

namespace fs = std::filesystem;
using data::ShapeProblem;
using Kind = data::ShapeProblem::Kind;

namespace {

class TableShape : public ::testing::Test {
  protected:
    testsupport::TempDataFolder folder{testsupport::TempDataFolder::Tables::None};
    fs::path file = folder.DatabaseFile();

    // Opens a connection of its own at each call, so a test may replace the file between two
    // checks and have the new one read.
    std::vector<ShapeProblem> Check() {
        return data::checkTableShape(*data::Connection::Open(file));
    }
};

// The program's own tables, as it makes them, are known by their statements' text alone.
TEST_F(TableShape, TheProgramsOwnTablesAreSound) {
    data::createDatabase(folder.DataFolder());
    EXPECT_TRUE(data::tablesAsCreated(*data::Connection::Open(file)));
    EXPECT_TRUE(Check().empty());
}

TEST_F(TableShape, FindsWhatEveryInsertOrReadWouldTripOn) {
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> changes;
        std::vector<ShapeProblem> found;
    } cases[] = {
        {"no NOME and no H_MENOR",
         {{"    NOME VARCHAR(40),\n", ""}, {",\n    H_MENOR VARCHAR(15)", ""}},
         {{Kind::MissingColumn, "FICHA", "NOME", "", ""},
          {Kind::MissingColumn, "FICHA", "H_MENOR", "", ""}}},
        {"an extra NOT NULL column",
         {{"    H_MENOR VARCHAR(15)\n", "    H_MENOR VARCHAR(15),\n    SETOR TEXT NOT NULL\n"}},
         {{Kind::RequiredColumn, "FICHA", "SETOR", "", ""}}},
        {"a column of the program NOT NULL",
         {{"H_NOTURNA7 TIME", "H_NOTURNA7 TIME NOT NULL"}},
         {{Kind::RequiredColumn, "FICHA", "H_NOTURNA7", "", ""}}},
        {"a name that holds numbers, a time that holds text",
         {{"NOME VARCHAR(40)", "NOME INTEGER"}, {"H_EXTRA5 TIME", "H_EXTRA5 VARCHAR(8)"}},
         {{Kind::WrongKind, "FICHA", "NOME", "INTEGER", "VARCHAR(40)"},
          {Kind::WrongKind, "FICHA", "H_EXTRA5", "VARCHAR(8)", "TIME"}}},
        {"a time column without a type",
         {{"P_Noturno2 TIME", "P_Noturno2"}},
         {{Kind::WrongKind, "Info", "P_Noturno2", "", "TIME"}}},
        {"no company table",
         {{"CREATE TABLE Info", "CREATE TABLE Outra"}},
         {{Kind::MissingTable, "Info", "", "", ""}}},
        {"a required company night period",
         {{"P_Noturno1 TIME", "P_Noturno1 TIME NOT NULL"}},
         {{Kind::RequiredColumn, "Info", "P_Noturno1", "", ""}}},
        {"a card number that is no key",
         {{"CONTROLE INTEGER PRIMARY KEY", "CONTROLE INTEGER"}},
         {{Kind::MissingKey, "FICHA", "CONTROLE", "", ""}}},
        {"a key of the card number and the name",
         {{"CONTROLE INTEGER PRIMARY KEY", "CONTROLE INTEGER"},
          {",\n    H_MENOR VARCHAR(15)",
           ",\n    H_MENOR VARCHAR(15),\n    PRIMARY KEY (CONTROLE, NOME)"}},
         {{Kind::MissingKey, "FICHA", "CONTROLE", "", ""}}},
        // What still works is not refused.
        {"a key of the card number that is not the rowid",
         {{"CONTROLE INTEGER PRIMARY KEY", "CONTROLE INT PRIMARY KEY"}},
         {}},
        {"other spellings and kinds that work alike",
         {{"CREATE TABLE FICHA", "CREATE TABLE ficha"},
          {"NOME VARCHAR(40)", "nome TEXT"},
          {"DIA1 SMALLINT", "DIA1 INTEGER"},
          {"T_EXTRA VARCHAR(15)", "T_EXTRA CHAR(20)"}},
         {}},
        {"an extra column with a default, or one that may be empty",
         {{"    H_MENOR VARCHAR(15)\n",
           "    H_MENOR VARCHAR(15),\n    SETOR TEXT NOT NULL DEFAULT '',\n    OBS TEXT\n"}},
         {}},
        {"the columns the program never uses may go",
         {{"    H_DIRUNA1 TIME,\n", ""}, {"    H_NOTURNA VARCHAR(15),\n", ""}},
         {}},
        {"a required company name: the program always writes it",
         {{"Nome_Empresa VARCHAR(60)", "Nome_Empresa VARCHAR(60) NOT NULL"}},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(file);
        safety::makeDatabase(file, safety::schemaWith(c.changes));
        EXPECT_FALSE(data::tablesAsCreated(*data::Connection::Open(file)));
        EXPECT_EQ(Check(), c.found);
    }
}

TEST_F(TableShape, AViewIsNoTable) {
    // The renamed table keeps its columns and the view shows them under the name Info, so looking
    // at column names alone would find nothing wrong. The view must still be reported as a missing
    // table.
    safety::makeDatabase(file, safety::schemaWith({{"CREATE TABLE Info (", "CREATE TABLE I ("}}) +
                                   "CREATE VIEW Info AS SELECT * FROM I;");
    EXPECT_EQ(Check(), (std::vector<ShapeProblem>{{Kind::MissingTable, "Info", "", "", ""}}));
}

TEST_F(TableShape, TheCheckNeverChangesTheFile) {
    // NOME is left out so that the check has something to report; a file with a problem must stay
    // as untouched as a sound one.
    safety::makeDatabase(file, safety::schemaWith({{"    NOME VARCHAR(40),\n", ""}}));
    testsupport::RawDatabase(file).Exec("INSERT INTO FICHA (CONTROLE) VALUES (1)");
    const std::string before = safety::bytesOf(file);
    EXPECT_EQ(Check().size(), 1u);
    // Compared inside EXPECT_TRUE so that a failure prints the short message and not the bytes of
    // both files.
    EXPECT_TRUE(safety::bytesOf(file) == before) << "the file was changed";
}

TEST(TableShapeMessage, NamesTheFileAndEveryColumn) {
    const std::vector<ShapeProblem> problems{
        {Kind::MissingColumn, "FICHA", "NOME", "", ""},
        {Kind::WrongKind, "FICHA", "DIA3", "TEXT", "SMALLINT"},
        {Kind::MissingColumn, "FICHA", "MES", "", ""},
        {Kind::MissingColumn, "FICHA", "H_MENOR", "", ""},
        {Kind::RequiredColumn, "FICHA", "SETOR", "", ""},
        {Kind::MissingTable, "Info", "", "", ""},
        {Kind::MissingKey, "FICHA", "CONTROLE", "", ""},
    };
    EXPECT_EQ(data::tableShapeMessage("/op/Dados/dalvek.db", "/op/Dados", problems),
              "O banco de dados /op/Dados/dalvek.db não tem as tabelas de que o programa "
              "precisa, e nada foi alterado nele:"
              "\r- faltam na tabela FICHA as colunas NOME, MES e H_MENOR;"
              "\r- a coluna DIA3 da tabela FICHA é TEXT, mas o programa guarda nela números "
              "inteiros;"
              "\r- a coluna SETOR da tabela FICHA exige um valor (NOT NULL, sem valor padrão) "
              "que o programa não grava;"
              "\r- falta a tabela Info;"
              "\r- a coluna CONTROLE da tabela FICHA não é a chave primária (PRIMARY KEY) da "
              "tabela: sem ela, dois registros podem ficar com o mesmo número."
              "\rUse uma cópia de segurança dos dados (veja o Leia-me) ou peça ajuda ao suporte.");
    EXPECT_EQ(data::tableShapeMessage("/op/Dados/dalvek.db", "/op/Dados", {}), "");
}

// A database of an older version lacks only the tables added since: the message says how to add
// them, and a database that lacks more than those is told to use a backup.
TEST(TableShapeMessage, NamesTheCommandThatAddsTheTablesOfALaterVersion) {
    const std::vector<ShapeProblem> older{{Kind::MissingAddedTable, "CARTAO_DIA", "", "", ""},
                                          {Kind::MissingAddedTable, "FICHA_EXCLUIDA", "", "", ""}};
    EXPECT_TRUE(data::onlyAddedTablesMissing(older));
    EXPECT_EQ(data::tableShapeMessage("\"dalvek\" no servidor escritorio", "/op/Dados", older),
              "O banco de dados \"dalvek\" no servidor escritorio não tem as tabelas de que o "
              "programa precisa, e nada foi alterado nele:"
              "\r- falta a tabela CARTAO_DIA;"
              "\r- falta a tabela FICHA_EXCLUIDA."
              "\rEle é de uma versão anterior do programa. Para acrescentar as tabelas que "
              "faltam (nenhum cartão é alterado), feche o sistema em todos os computadores e "
              "rode:\rdalvek-criar-tabelas --atualizar /op/Dados");
    std::vector<ShapeProblem> more = older;
    more.push_back({Kind::MissingColumn, "FICHA", "NOME", "", ""});
    EXPECT_FALSE(data::onlyAddedTablesMissing(more));
    EXPECT_TRUE(data::tableShapeMessage("x", "/op/Dados", more).ends_with("ao suporte."));
}

// A file made by an older version: only the added tables are missing, and the upgrade adds them,
// leaving the cards as they were.
TEST(TableShapeOfAnOlderFile, LacksOnlyTheAddedTablesUntilTheUpgradeAddsThem) {
    testsupport::TempDataFolder folder(testsupport::TempDataFolder::Tables::None);
    const fs::path file = folder.DataFolder() / "dalvek.db";
    fs::create_directories(folder.DataFolder());
    safety::makeDatabase(file, std::string(data::schemaSql()));
    testsupport::RawDatabase(file).InsertCard(7, "Antiga", "Março");
    const auto problems = data::checkTableShape(file);
    EXPECT_TRUE(data::onlyAddedTablesMissing(problems));
    EXPECT_EQ(problems.size(), data::addedTables().size());

    const data::Upgrade done = data::upgradeDatabase(file);
    EXPECT_TRUE(done.cardKeyIndex);
    ASSERT_EQ(done.tables.size(), data::addedTables().size());
    EXPECT_EQ(done.tables.front(), data::addedTables().front().name);
    EXPECT_TRUE(data::checkTableShape(file).empty());
    EXPECT_TRUE(data::tablesAsCreated(*data::Connection::Open(file)));
    EXPECT_EQ(testsupport::RawDatabase(file).Text("SELECT NOME FROM FICHA WHERE CONTROLE = 7"),
              "Antiga");
    EXPECT_FALSE(data::upgradeDatabase(file).Changed());
}

// ---- the quick check at start

class QuickCheck : public ::testing::Test {
  protected:
    testsupport::TempDataFolder folder;
    fs::path file = folder.DatabaseFile();

    // One transaction holds all the rows, which spares a commit for each insert. The connection
    // ends on return, before the tests read or overwrite the file's bytes.
    void StoreCards(int count) {
        testsupport::RawDatabase raw(file);
        raw.Exec("BEGIN");
        for (int i = 1; i <= count; ++i) {
            raw.InsertCard(i, "Funcionário número " + std::to_string(i), "Março");
        }
        raw.Exec("COMMIT");
    }
};

TEST_F(QuickCheck, ASoundDatabasePasses) {
    StoreCards(300);
    EXPECT_EQ(data::quickCheck(*data::Connection::Open(file)), std::nullopt);
    // The check can be given an open connection or a path; both must agree that a sound file has
    // no problem to report.
    EXPECT_EQ(data::quickCheck(file), std::nullopt);
}

TEST_F(QuickCheck, ReportsDamageInSQLitesWords) {
    StoreCards(300);
    std::string bytes = safety::bytesOf(file);
    // The loop below writes up to byte 20479, so the file must be longer than 5 * 4096 = 20480
    // bytes or the test stops here.
    ASSERT_GT(bytes.size(), 5u * 4096);
    // The middle of the card table's pages overwritten, as a bad disk block would leave them.
    for (std::size_t i = 3 * 4096; i < 5 * 4096; ++i) {
        bytes[i] = static_cast<char>(0xA5);
    }
    safety::writeBytes(file, bytes);
    const auto problem = data::quickCheck(file);
    ASSERT_TRUE(problem);
    // Which fault SQLite names first depends on how the pages are laid out, so only the presence
    // of a text is required.
    EXPECT_FALSE(problem->empty());
}

TEST_F(QuickCheck, AFileThatIsNoDatabaseAtAllIsReportedToo) {
    // Here the header itself is wrong, so SQLite refuses the file at its first read. That error
    // must come back as the reported problem and not as an exception.
    safety::writeBytes(file, std::string(8192, 'x'));
    const auto problem = data::quickCheck(file);
    ASSERT_TRUE(problem);
    EXPECT_NE(problem->find("file is not a database"), std::string::npos) << *problem;
}

TEST(DamagedDatabaseMessage, NamesTheNewestBackupOrSaysThereIsNone) {
    using namespace std::chrono;
    // The moment is built from local days, so the message must show 08:30:15 in whatever time zone
    // the test runs.
    const data::BackupFile newest{"/op/Dados/Copias/dalvek-2026-12-22_08-30-15.db",
                                  local_days{2026y / December / 22} + 8h + 30min + 15s, 1};
    EXPECT_EQ(data::damagedDatabaseMessage("/op/Dados/dalvek.db",
                                           "database disk image is malformed", newest),
              "O banco de dados /op/Dados/dalvek.db está danificado: database disk image is "
              "malformed.\rA cópia de segurança mais recente é dalvek-2026-12-22_08-30-15.db, de "
              "22/12/2026 às 08:30:15, na pasta /op/Dados/Copias. Para voltar a ela, feche o "
              "programa e use dalvek-restaurar-copia (veja \"Cópias de segurança\" no Leia-me).");
    // With no backup to take a folder from, the message derives it from the database's path:
    // /op/Dados/dalvek.db gives /op/Dados/Copias.
    EXPECT_EQ(
        data::damagedDatabaseMessage("/op/Dados/dalvek.db", "file is not a database", std::nullopt),
        "O banco de dados /op/Dados/dalvek.db está danificado: file is not a database.\rNão "
        "há cópia de segurança na pasta /op/Dados/Copias. Peça ajuda ao suporte antes de "
        "continuar.");
}

}  // namespace
