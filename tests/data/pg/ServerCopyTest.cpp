/*
 * Fills a SQLite file with cards and company data, runs the copy into a temporary PostgreSQL
 * server and compares both sides as text. The tests check the two outcomes of a copy: either the
 * values arrive and its transaction ends, or it throws and the server holds what it held before.
 * The fixture owns the server, the file and an independent admin connection, so what the tests
 * read back is what the copy has committed. The last test runs the command line tool over the same
 * path and checks its exit status and output.
 */
#include "data/pg/ServerCopy.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "ToolRun.h"
#include "data/EngineError.h"
#include "data/Schema.h"
#include "data/pg/PgConnection.h"
#include "data/pg/ServerSchema.h"
#include "data/pg/ServerSettings.h"
#include "pg/PgServer.h"
#include "pg/RawServer.h"
#include "tests/support/FailureText.h"
#include "tests/support/RawDatabase.h"
#include "tests/support/TempDataFolder.h"

using data::EngineError;
using data::pg::copyToServer;
using data::pg::PgConnection;
using pgtest::runTool;
using testsupport::PgServer;
using testsupport::RawDatabase;
using testsupport::RawServer;
using testsupport::TempDataFolder;
using Rows = std::vector<RawServer::Row>;

namespace {

// Every value of a query on the file, as SQLite gives it in text.
Rows fileRows(RawDatabase& db, const std::string& sql) {
    sqlite3_stmt* s = nullptr;
    // When the prepare fails, SQLite leaves the statement null, so the throw leaves nothing to
    // finalize.
    if (sqlite3_prepare_v2(db.Handle(), sql.c_str(), -1, &s, nullptr) != SQLITE_OK) {
        throw std::runtime_error(sqlite3_errmsg(db.Handle()));
    }
    Rows rows;
    while (sqlite3_step(s) == SQLITE_ROW) {
        RawServer::Row row;
        for (int c = 0; c < sqlite3_column_count(s); ++c) {
            // The pointer belongs to SQLite and lasts only until the next step or finalize, so the
            // text is copied into the row at once. A null pointer is an SQL NULL and becomes
            // nullopt, which keeps an empty column distinct from an empty string.
            const auto* text = sqlite3_column_text(s, c);
            row.push_back(text ? std::optional<std::string>(reinterpret_cast<const char*>(text))
                               : std::nullopt);
        }
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(s);
    return rows;
}

// The text of the engine's failure, "" for none.
constexpr auto errorOf = &testsupport::failureText<EngineError>;

// An office's file: a full card, a card with only a name, a card whose accented name fills the
// column, and the company row.
void fillOffice(RawDatabase& db) {
    // Builds ", DIA1 = 1, DIA2 = 2" and so on up to ", DIA31 = 31". The leading comma lets it
    // follow the last assignment of the UPDATE below directly.
    std::string days;
    for (int n = 1; n <= 31; ++n) {
        days += ", DIA" + std::to_string(n) + " = " + std::to_string(n);
    }
    db.InsertCard(1, "João da Conceição", "Março");
    db.Exec(
        "UPDATE FICHA SET H_NOTURNA1 = '01:30:00', H_EXTRA1 = '00:45:00', "
        "H_EXTRA31 = '23:59:59', T_HDIURNA = '152:40:00', T_HNOTURNA = '01:30:00', "
        "T_EXTRA = '07:05:00', H_MENOR = '00:00:00'" +
        days + " WHERE CONTROLE = 1");
    db.InsertCard(3, "Zé");
    // The 40 characters take 45 bytes in UTF-8, because five of them are accented. A limit counted
    // in bytes would refuse this name, while varchar(40) counts characters and takes it.
    db.InsertCard(12, "Maria Antônia de Assunção Gonçalves Brás");  // 40 characters
    db.Exec("INSERT INTO Info VALUES ('Padaria Pão de Açúcar Ltda.', '22:00:00', '05:00:00')");
}

// A test server with an empty database "dalvek".
struct OfficeServer : PgServer {
    // The base class is constructed first, so the server object is complete when the database is
    // created on it.
    OfficeServer() { CreateDatabase("dalvek"); }
};

// Members are built in the order they are declared, and that order matters: file needs the path
// from folder, and admin needs server for its connection string. They are destroyed in reverse, so
// both connections end before the folder and the server they use.
class ServerCopyTest : public ::testing::Test {
  protected:
    std::string Conninfo() const { return server.SocketConninfo("dalvek"); }
    // Counts the tables in the public schema, as text. "0" means that not even an empty table was
    // left behind. The count yields one row whatever the schema holds, so the result can be
    // dereferenced.
    std::string Tables() {
        return *admin.Text("SELECT count(*) FROM pg_tables WHERE schemaname = 'public'");
    }

    OfficeServer server;
    TempDataFolder folder;
    RawDatabase file{folder.DatabaseFile()};
    RawServer admin{Conninfo()};
};

TEST_F(ServerCopyTest, CopiesEveryCardAndTheCompanyRowValueByValue) {
    fillOffice(file);
    PgConnection c(Conninfo());
    const data::pg::CopyReport report = copyToServer(folder.DatabaseFile(), c);
    EXPECT_EQ(report.cards, 3);
    EXPECT_EQ(report.companyRows, 1);
    EXPECT_TRUE(report.tablesCreated);
    // A copy that returned with its transaction still open would also hide its rows from admin,
    // which reads through another connection.
    EXPECT_FALSE(c.InTransaction());

    const Rows cards = admin.Rows("SELECT * FROM ficha ORDER BY controle");
    ASSERT_EQ(cards.size(), 3u);
    // SELECT * compares by position, so the server's columns must stand in the same order as the
    // file's, and each value must have the same text form on both sides.
    EXPECT_EQ(cards, fileRows(file, "SELECT * FROM FICHA ORDER BY CONTROLE"));
    EXPECT_EQ(cards[0][1], "João da Conceição");
    EXPECT_EQ(cards[0][34], std::nullopt);  // H_DIRUNA1 stays empty
    // A month's total exceeds 24 hours and must come back as it was, not wrapped round to a time
    // of day.
    EXPECT_EQ(cards[0][127], "152:40:00");
    EXPECT_EQ(admin.Rows("SELECT * FROM info"), fileRows(file, "SELECT * FROM Info"));
}

// The tables kept beside the cards go with them, row by row: the days of a card, a card removed
// with its days, an employee, an option and a holiday; and a file of an older version, which has
// none of them, is copied with its cards alone.
TEST_F(ServerCopyTest, TheTablesKeptBesideTheCardsGoWithThem) {
    fillOffice(file);
    file.Exec("INSERT INTO CARTAO VALUES (1, 'João da Conceição', 'Março', 2026, '52998224725')");
    // The second day ends in NULL and the first has text there, so both forms of that column make
    // the trip.
    file.Exec("INSERT INTO CARTAO_DIA VALUES (1, 1, '08:00:00', '22:00:00', '05:00:00', "
              "'00:00:00', '00:00:00', '07:00:00', '07:00:00', '00:00:00', '01:00:00', "
              "'relogio', '17,18'), (1, 2, '08:00:00', '08:00:00', '12:00:00', '13:00:00', "
              "'17:00:00', '08:00:00', '00:00:00', '00:00:00', '00:00:00', 'digitado', NULL)");
    file.Exec("INSERT INTO EXCLUSAO VALUES (1, '2026-12-30 10:00:00', 'excluído')");
    file.Exec("INSERT INTO FICHA_EXCLUIDA (LOTE, CONTROLE, NOME) VALUES (1, 9, 'Saiu')");
    file.Exec("INSERT INTO CARTAO_DIA_EXCLUIDO (LOTE, CONTROLE, DIA, HTRAB) "
              "VALUES (1, 9, 3, '04:00:00')");
    file.Exec("INSERT INTO FUNCIONARIO (CODIGO, NOME, CPF) VALUES (1, 'Zé', '52998224725')");
    file.Exec("INSERT INTO REGRA VALUES ('tolerancia', '1'), ('dsr', '0')");
    file.Exec("INSERT INTO FERIADO VALUES (1, 25, 1, NULL, 'Aniversário da cidade')");
    PgConnection c(Conninfo());
    const data::pg::CopyReport report = copyToServer(folder.DatabaseFile(), c);
    EXPECT_EQ(report.cards, 3);
    // One row each in CARTAO, EXCLUSAO, FICHA_EXCLUIDA, CARTAO_DIA_EXCLUIDO, FUNCIONARIO and
    // FERIADO, and two each in CARTAO_DIA and REGRA: 6 + 4 = 10. Cards and the company row are
    // counted apart.
    EXPECT_EQ(report.otherRows, 10);
    for (const char* table : {"CARTAO", "CARTAO_DIA", "EXCLUSAO", "FICHA_EXCLUIDA",
                              "CARTAO_DIA_EXCLUIDO", "FUNCIONARIO", "FERIADO"}) {
        SCOPED_TRACE(table);
        const std::string all = std::string("SELECT * FROM ") + table + " ORDER BY 1, 2";
        // The same SQL serves both engines: PostgreSQL folds unquoted names to lower case, and
        // SQLite ignores case in names.
        EXPECT_EQ(admin.Rows(all), fileRows(file, all));
    }
    EXPECT_EQ(admin.Rows("SELECT * FROM regra ORDER BY nome"),
              (Rows{{"dsr", "0"}, {"tolerancia", "1"}}));
}

TEST_F(ServerCopyTest, AFileOfAnOlderVersionIsCopiedWithItsCardsAlone) {
    fillOffice(file);
    for (const data::AddedTable& added : data::addedTables()) {
        file.Exec("DROP TABLE " + added.name);
    }
    PgConnection c(Conninfo());
    const data::pg::CopyReport report = copyToServer(folder.DatabaseFile(), c);
    EXPECT_EQ(report.cards, 3);
    EXPECT_EQ(report.otherRows, 0);
    // The server still gets its complete set of tables. The tables absent from the file are made
    // and stay empty, as the count on cartao_dia shows.
    EXPECT_TRUE(data::pg::checkServerTableShape(c).empty());
    EXPECT_EQ(admin.Text("SELECT count(*) FROM cartao_dia"), "0");
}

TEST_F(ServerCopyTest, TimesGoAsTheProgramReadsThem) {
    file.InsertCard(1, "Ana");
    file.Exec("UPDATE FICHA SET H_EXTRA1 = '7:05', H_NOTURNA2 = ' 1:30:00' WHERE CONTROLE = 1");
    file.Exec("INSERT INTO Info VALUES (NULL, '22:00', NULL)");
    PgConnection c(Conninfo());
    copyToServer(folder.DatabaseFile(), c);
    // The expected values are literals because the file's own text differs: '7:05' gains a leading
    // zero and seconds, and ' 1:30:00' loses its space and gains a zero. Comparing with fileRows
    // would fail here.
    EXPECT_EQ(admin.Rows("SELECT h_extra1::text, h_noturna2::text FROM ficha"),
              (Rows{{"07:05:00", "01:30:00"}}));
    EXPECT_EQ(admin.Rows("SELECT * FROM info"), (Rows{{std::nullopt, "22:00:00", std::nullopt}}));
}

TEST_F(ServerCopyTest, ThousandsOfCardsAreCheckedInBatches) {
    // One transaction around the inserts spares SQLite a commit for each card. It has to be
    // committed before the copy, which is given only the file's path and could not see uncommitted
    // rows.
    file.Exec("BEGIN");
    for (int n = 1; n <= 2345; ++n) {
        // The numbers run 2, 4, 6 up to 4690, so there is a gap after each card and a batch cannot
        // count on consecutive numbers.
        file.InsertCard(n * 2, "Funcionário " + std::to_string(n), "Abril");
    }
    // Matches every third card, from 6 to 4686, so filled and empty columns alternate all through
    // the batches.
    file.Exec("UPDATE FICHA SET T_EXTRA = '10:00:00', DIA7 = 7 WHERE CONTROLE % 3 = 0");
    file.Exec("COMMIT");
    PgConnection c(Conninfo());
    EXPECT_EQ(copyToServer(folder.DatabaseFile(), c).cards, 2345);
    EXPECT_EQ(admin.Rows("SELECT * FROM ficha ORDER BY controle"),
              fileRows(file, "SELECT * FROM FICHA ORDER BY CONTROLE"));
}

TEST_F(ServerCopyTest, OnlyIntoEmptyTables) {
    file.InsertCard(1, "Ana");
    const struct {
        const char* before;  // on the server, after making both tables
        const char* message;
    } cases[] = {
        {"INSERT INTO ficha (controle, nome) VALUES (9, 'Bia')",
         "As tabelas do servidor já têm dados (fichas: 1, linhas de Info: 0); a cópia só é "
         "feita para tabelas vazias."},
        {"INSERT INTO info VALUES ('Outra empresa', NULL, NULL)", "(fichas: 0, linhas de Info: 1)"},
        {"DROP TABLE info", "O banco de dados do servidor tem só uma das tabelas (ficha)"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.before);
        // Each case starts from new tables, so the rows or the dropped table of the case before
        // cannot cause the refusal.
        admin.Exec("DROP TABLE IF EXISTS ficha, info");
        PgConnection c(Conninfo());
        data::pg::createServerTables(c);
        admin.Exec(k.before);
        // Taken after the case's own change and before the copy. In the last two cases it is
        // empty, so the file's card "Ana" would show up if the copy had written anything.
        const Rows cards = admin.Rows("SELECT controle, nome FROM ficha");
        // The message after << is built only when the check fails, so the copy runs a second time
        // only to show the text it gave.
        EXPECT_NE(errorOf([&] { copyToServer(folder.DatabaseFile(), c); }).find(k.message),
                  std::string::npos)
            << errorOf([&] { copyToServer(folder.DatabaseFile(), c); });
        EXPECT_EQ(admin.Rows("SELECT controle, nome FROM ficha"), cards);
    }
}

TEST_F(ServerCopyTest, AValueThatCannotGoAsItIsStopsTheWholeCopy) {
    // SQLite stores these values whatever the column's declared type, so the copy is what has to
    // stop them. Bad times and non-numbers are named with their column in the program's own words.
    // The number 40000 is a valid integer but above smallint's 32767, and the name has 41
    // characters, so those two reach the server and come back with its error text.
    const struct {
        const char* change;  // to the file, after a first good card
        const char* message;
    } cases[] = {
        {"UPDATE FICHA SET H_EXTRA5 = '25:99' WHERE CONTROLE = 2",
         "Na ficha 2, coluna H_EXTRA5, \"25:99\" não é uma hora válida."},
        {"UPDATE FICHA SET DIA3 = 'três' WHERE CONTROLE = 2",
         "Na ficha 2, coluna DIA3, \"três\" não é um número inteiro."},
        {"UPDATE FICHA SET DIA3 = 40000 WHERE CONTROLE = 2",
         "O servidor recusou a ficha 2.\nERROR: value \"40000\" is out of range for type smallint"},
        {"UPDATE FICHA SET NOME = 'Maria Antônia de Assunção Gonçalves Brása' WHERE CONTROLE = 2",
         "O servidor recusou a ficha 2.\nERROR: value too long for type character varying(40)"},
        {"INSERT INTO Info VALUES ('Empresa', 'meia-noite', NULL)",
         "Na linha 1 da tabela Info, coluna P_Noturno1, \"meia-noite\" não é uma hora válida."},
    };
    // One connection for every attempt: a failed copy leaves nothing on it either.
    PgConnection c(Conninfo());
    const auto fileWithTwoCards = [&] {
        file.Exec("DELETE FROM FICHA; DELETE FROM Info");
        file.InsertCard(1, "Ana");
        file.InsertCard(2, "Bia");
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.change);
        fileWithTwoCards();
        file.Exec(k.change);
        const std::string message = errorOf([&] { copyToServer(folder.DatabaseFile(), c); });
        EXPECT_NE(message.find(k.message), std::string::npos) << message;
        // PostgreSQL creates tables inside the transaction, so rolling back removes them along
        // with the rows. In the Info case both cards are good, and still nothing of them stays.
        EXPECT_EQ(Tables(), "0");  // the tables made for the copy went with it
        EXPECT_FALSE(c.InTransaction());
    }
    // After five failures the same connection must still carry a good copy through.
    fileWithTwoCards();
    EXPECT_EQ(copyToServer(folder.DatabaseFile(), c).cards, 2);
}

TEST_F(ServerCopyTest, TheCheckFindsWhatTheServerChanged) {
    fillOffice(file);
    // Each change runs in a trigger that alters the row while it is stored, so the insert succeeds
    // and only a comparison afterwards can notice. In the second case the CASE has no ELSE and
    // gives NULL for the other cards, as in the file, so card 12 alone differs: an empty time and
    // midnight are not equal.
    const struct {
        const char* table;
        const char* change;
        const char* message;
    } cases[] = {
        {"ficha", "NEW.nome = translate(NEW.nome, 'ãç', 'ac')",
         "A conferência achou uma diferença na ficha 1, coluna NOME: o arquivo tem \"João da "
         "Conceição\" e o servidor tem \"Joao da Conceicao\"."},
        {"ficha", "NEW.h_diruna3 = CASE WHEN NEW.controle = 12 THEN '00:00' END",
         "na ficha 12, coluna H_DIRUNA3: o arquivo tem vazio e o servidor tem \"00:00:00\"."},
        {"info", "NEW.p_noturno2 = '05:01'", "A conferência achou uma diferença na tabela Info"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.change);
        admin.Exec("DROP TABLE IF EXISTS ficha, info");
        PgConnection c(Conninfo());
        data::pg::createServerTables(c);
        // The function lives in the temporary schema of admin's session, so it must be named with
        // pg_temp wherever it is used, and admin has to stay connected while the copy fires the
        // trigger.
        admin.Exec(std::string("CREATE FUNCTION pg_temp.f() RETURNS trigger LANGUAGE plpgsql AS "
                               "$$ BEGIN ") +
                   k.change + "; RETURN NEW; END $$");
        admin.Exec(std::string("CREATE TRIGGER t BEFORE INSERT ON ") + k.table +
                   " FOR EACH ROW EXECUTE FUNCTION pg_temp.f()");
        const std::string message = errorOf([&] { copyToServer(folder.DatabaseFile(), c); });
        EXPECT_NE(message.find(k.message), std::string::npos) << message;
        // Here the tables existed before the copy, so they remain after the failure and only the
        // copied rows are gone.
        EXPECT_EQ(admin.Text("SELECT (SELECT count(*) FROM ficha) + (SELECT count(*) FROM info)"),
                  "0");
        // CASCADE takes the trigger along, without which the drop would be refused. The name f is
        // then free for the next case.
        admin.Exec("DROP FUNCTION pg_temp.f() CASCADE");
    }
}

TEST_F(ServerCopyTest, TheToolCopiesOnceIntoTheServerOfTheFoldersSettings) {
    fillOffice(file);
    // The temporary stream is closed at the end of this statement, so the settings are on disk
    // before the tool starts.
    std::ofstream(folder.DataFolder() / data::pg::kServerSettingsFileName)
        << "host = " << server.SocketFolder() << "\nport = " << server.Port()
        << "\ndbname = dalvek\nuser = " << PgServer::kAdmin << "\n";
    const auto first = runTool(DALVEK_COPIAR_PARA_SERVIDOR, {folder.DataFolder().string()});
    EXPECT_EQ(first.status, 0) << first.output;
    EXPECT_EQ(first.output,
              "Tabelas FICHA e Info criadas; 3 fichas e 1 linha da tabela Info "
              "copiadas de " +
                  folder.DatabaseFile().string() +
                  " para o banco de dados \"dalvek\" do servidor; cada valor foi "
                  "conferido.\n");
    const auto again = runTool(DALVEK_COPIAR_PARA_SERVIDOR, {folder.DataFolder().string()});
    EXPECT_EQ(again.status, 1);
    // Finding the text at position 0 makes this a check of how the output begins. The counts are
    // those of the first run, which the second must refuse to add to.
    EXPECT_EQ(again.output.rfind("dalvek-copiar-para-servidor: nada foi copiado: As tabelas do "
                                 "servidor já têm dados (fichas: 3, linhas de Info: 1)",
                                 0),
              0u)
        << again.output;

    server.CreateDatabase("outro");
    // The settings file still names "dalvek", which is full by now. Success shows that the
    // connection given as the second argument is used in its place.
    const auto byConnection =
        runTool(DALVEK_COPIAR_PARA_SERVIDOR,
                {folder.DataFolder().string(), server.SocketConninfo("outro")});
    EXPECT_EQ(byConnection.status, 0) << byConnection.output;

    const auto noFile = runTool(DALVEK_COPIAR_PARA_SERVIDOR, {(folder.Root() / "nada").string(),
                                                              server.SocketConninfo("outro")});
    EXPECT_EQ(noFile.status, 1);
    EXPECT_NE(noFile.output.find("nada foi copiado: Não foi possível ler o arquivo"),
              std::string::npos)
        << noFile.output;
    // Called without arguments the tool ends with 2, which sets wrong usage apart from a copy that
    // failed with 1.
    EXPECT_EQ(runTool(DALVEK_COPIAR_PARA_SERVIDOR, {}).status, 2);
}

}  // namespace
