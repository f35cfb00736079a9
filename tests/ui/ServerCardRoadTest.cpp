// The window's card road with the cards on an office's PostgreSQL server: the data folder holds
// a servidor.conf and no database file.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "tests/support/MainWindowFixture.h"
#include "tests/support/StandardError.h"
#include "tests/support/net/SilentPeer.h"
#include "tests/support/pg/EngineFolder.h"
#include "tests/support/pg/PgPassFile.h"
#include "tests/support/pg/PgServer.h"
#include "tests/support/pg/RawServer.h"
#include "tests/ui/CardSteps.h"

namespace {

constexpr cardsteps::Day kDay{4, "08:00", "08:00", "12:00", "13:00", "18:30"};

class ServerCardRoad : public testsupport::MainWindowTest {
  protected:
    bool StartsWindow() const override { return false; }

    void SetUp() override {
        MainWindowTest::SetUp();
        conninfo = testsupport::putTablesOnServer(server, folder->DataFolder());
        std::filesystem::remove(folder->DatabaseFile());
        raw = std::make_unique<testsupport::RawServer>(conninfo);
        raw->Exec("INSERT INTO FICHA (CONTROLE, NOME, MES) VALUES (1, 'Primeira', 'Maio')");
    }

    void Start() {
        ASSERT_NE(StartAsTheProgram(), nullptr)
            << fakes.dialogs.TakeTexts().join("|").toStdString();
        ASSERT_TRUE(fakes.dialogs.shown.empty())
            << fakes.dialogs.TakeTexts().join("|").toStdString();
        Click(ui().btnec);
    }

    // Opens a card (number 2) and saves a day into it.
    void PendingCard() {
        cardsteps::openCard(*window, QStringLiteral("Pendente d'Ávila"), 2);
        ASSERT_EQ(window->qryFicha.FieldByName("CONTROLE").AsInteger(), 2);
        cardsteps::saveDay(*window, fakes.dialogs, kDay, true);
        ASSERT_TRUE(fakes.dialogs.shown.empty())
            << fakes.dialogs.TakeTexts().join("|").toStdString();
    }

    std::string Stored(int controle) {
        // One row whether or not the card is there: "-" without it.
        return raw
            ->Text(
                "SELECT string_agg(NOME || '|' || MES || '|' || H_EXTRA4 || '|' || DIA31, ',') "
                "FROM FICHA WHERE CONTROLE = " +
                std::to_string(controle))
            .value_or("-");
    }
    std::string Numbers() {
        std::string numbers;
        for (const auto& row : raw->Rows("SELECT CONTROLE FROM FICHA ORDER BY 1")) {
            numbers += (numbers.empty() ? "" : ",") + row.at(0).value_or("-");
        }
        return numbers;
    }
    void SelectRow(int row) {
        ui().DBGrid1->setCurrentIndex(ui().DBGrid1->model()->index(row, 1));
        ASSERT_EQ(window->qryFicha2.RecNo(), row);
    }

    testsupport::PgServer server;
    std::string conninfo;
    std::unique_ptr<testsupport::RawServer> raw;
};

TEST_F(ServerCardRoad, ACardIsFinalizedListedDeletedAndClearedOnTheServer) {
    Start();
    PendingCard();
    // Another PC stores card 2 meanwhile: this one takes the next free number, without a word.
    raw->Exec("INSERT INTO FICHA (CONTROLE, NOME, MES) VALUES (2, 'Da outra', 'Maio')");
    Click(ui().btnFinalC);
    EXPECT_TRUE(fakes.dialogs.shown.empty()) << fakes.dialogs.TakeTexts().join("|").toStdString();
    EXPECT_EQ(fakes.sound.played.last(), "Palmas.wav");
    EXPECT_EQ(Stored(3), "Pendente d'Ávila|Março|01:30:00|31");
    EXPECT_EQ(raw->Text("SELECT NOME FROM FICHA WHERE CONTROLE = 2"), "Da outra");
    EXPECT_EQ(ui().DBGrid1->model()->rowCount(), 3);
    EXPECT_EQ(ui().DBGrid1->model()->index(2, 1).data().toString(), "Pendente d'Ávila");

    SelectRow(1);
    fakes.dialogs.AnswerNext(true);
    Click(ui().btnexcluir);
    EXPECT_EQ(fakes.sound.played.last(), "Tiro.wav");
    EXPECT_EQ(Numbers(), "1,3");
    EXPECT_FALSE(std::filesystem::exists(folder->DataFolder() / "Copias"));

    // A card stored by another PC after the list was read stays when the list is cleared (the
    // clock held, so that the list does not follow it first).
    window->findChild<QTimer*>(QStringLiteral("Timer1"))->stop();
    raw->Exec("INSERT INTO FICHA (CONTROLE, NOME, MES) VALUES (7, 'Depois', 'Maio')");
    fakes.dialogs.Clear();
    fakes.dialogs.AnswerNext(true);
    Click(ui().btnzerar);
    EXPECT_EQ(Numbers(), "7");
    const QStringList told = fakes.dialogs.TakeTexts();
    ASSERT_EQ(told.size(), 2) << told.join("|").toStdString();
    EXPECT_EQ(ui().DBGrid1->model()->rowCount(), 1);
    EXPECT_FALSE(std::filesystem::exists(folder->DatabaseFile()));
}

// The server stopped while a card is pending: the finalize fails with the boxes of any write,
// the card stays pending, and once the server is back the same finalize stores it. After the
// boxes the status bar says the server cannot be reached (the connection, found broken at the
// finalize's first statement, is made again and the server does not answer), whatever hints
// the pointer meets, and so does the line on standard error, with the code.
TEST_F(ServerCardRoad, ACardPendingWhileTheServerRestartsIsFinalizedOnceItIsBack) {
    Start();
    PendingCard();
    server.Stop();
    const QString lost = QStringLiteral("Não foi possível conectar ao servidor de dados.");
    QStringList statusWhileShown;
    fakes.dialogs.whileShown = [&](const testsupport::Box&) {
        statusWhileShown << window->statusBar()->currentMessage();
    };
    std::vector<std::string> logged;
    {
        testsupport::StandardErrorCapture standardError;
        Click(ui().btnFinalC);
        logged = standardError.Lines("Sistema Dalvek: ");
    }
    fakes.dialogs.whileShown = nullptr;
    EXPECT_EQ(fakes.dialogs.TakeTexts(),
              (QStringList{"Funcionário não gravado por problemas no sistema operacional",
                           "Código do Erro: CL006F\rErro ao finalizar calculos."}));
    EXPECT_FALSE(statusWhileShown.contains(lost)) << "the server is named after the boxes";
    EXPECT_EQ(window->statusBar()->currentMessage(), lost);
    QTest::mouseMove(ui().btnFinalC);
    QTest::mouseMove(ui().btnsair);
    QApplication::processEvents();
    EXPECT_EQ(window->statusBar()->currentMessage(), lost);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_TRUE(logged[0].starts_with("Sistema Dalvek: CL006F: " + lost.toStdString() + " "))
        << logged[0];
    EXPECT_EQ(logged[0].find('\r'), std::string::npos);
    EXPECT_EQ(window->qryFicha.State(), data::DataSetState::Insert);
    EXPECT_TRUE(ui().btnFinalC->isEnabled());

    server.Start();
    raw = std::make_unique<testsupport::RawServer>(conninfo);
    Click(ui().btnFinalC);
    EXPECT_TRUE(fakes.dialogs.shown.empty()) << fakes.dialogs.TakeTexts().join("|").toStdString();
    EXPECT_EQ(fakes.sound.played.last(), "Palmas.wav");
    EXPECT_EQ(Stored(2), "Pendente d'Ávila|Março|01:30:00|31");
    EXPECT_EQ(Numbers(), "1,2");
}

// The server restarted while the window stood idle, as an office's server does overnight: the
// first action of every kind finds the connection broken before it sends anything, connects
// again and works at once, with no coded error to tell.
TEST_F(ServerCardRoad, EachActionWorksAtTheFirstTryAfterTheServerRestarted) {
    const struct {
        const char* name;
        std::function<void()> before;  // in the window, before the server restarts
        std::function<void()> action;  // the operator's click once it is back
        QStringList told;              // every box of the action, in order
        std::function<void()> did;
    } cases[] = {
        {"Incluir Funcionário",
         [] {},
         [&] { Click(ui().btnCalcF); },
         {},
         [&] {
             EXPECT_EQ(window->qryFicha.State(), data::DataSetState::Insert);
             EXPECT_EQ(window->qryFicha.FieldByName("CONTROLE").AsInteger(), 2);
         }},
        {"Finalizar Calculos",
         [&] { PendingCard(); },
         [&] { Click(ui().btnFinalC); },
         {},
         [&] {
             EXPECT_EQ(fakes.sound.played.last(), "Palmas.wav");
             EXPECT_EQ(Stored(2), "Pendente d'Ávila|Março|01:30:00|31");
         }},
        {"Salvar",
         [&] {
             Click(ui().btnminfo);
             Click(ui().btnAlterar);
             TypeInto(ui().edtnomeemp, QStringLiteral("Padaria Nova"));
         },
         [&] { Click(ui().btnSalvar); },
         {QStringLiteral("Informações alteradas com sucesso.")},
         [&] {
             EXPECT_EQ(raw->Text("SELECT string_agg(Nome_Empresa, ',') FROM Info"), "Padaria Nova");
         }},
        {"Excluir Funcionário",
         [&] { SelectRow(0); },
         [&] {
             fakes.dialogs.AnswerNext(true);
             Click(ui().btnexcluir);
         },
         {QStringLiteral("Você está prestes a excluir o funcionário(a):\rPrimeira"),
          QStringLiteral("Confirma Exclusão")},
         [&] {
             EXPECT_EQ(fakes.sound.played.last(), "Tiro.wav");
             EXPECT_EQ(Numbers(), "");
         }},
        {"Zerar Funcionários",
         [] {},
         [&] {
             fakes.dialogs.AnswerNext(true);
             Click(ui().btnzerar);
         },
         {QStringLiteral("Deseja realmente zerar os arquivos de funcionários")},
         [&] {
             EXPECT_EQ(fakes.sound.played.last(), "Explosao.wav");
             EXPECT_EQ(Numbers(), "");
         }},
    };
    raw->Exec("INSERT INTO Info (Nome_Empresa) VALUES ('Padaria')");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CloseWindow();
        raw->Exec("DELETE FROM FICHA");
        raw->Exec("INSERT INTO FICHA (CONTROLE, NOME, MES) VALUES (1, 'Primeira', 'Maio')");
        Start();
        c.before();
        fakes.dialogs.Clear();
        raw.reset();
        server.Stop();
        server.Start();
        raw = std::make_unique<testsupport::RawServer>(conninfo);
        c.action();
        EXPECT_EQ(fakes.dialogs.TakeTexts(), c.told);
        c.did();
    }
}

TEST_F(ServerCardRoad, AServerDownAtStartEndsTheStartWithItsText) {
    server.Stop();
    EXPECT_EQ(StartAsTheProgram(), nullptr);
    const QString told = fakes.dialogs.TakeTexts().join("|");
    EXPECT_TRUE(told.startsWith("Não foi possível conectar ao servidor de dados.\n"))
        << told.toStdString();
    EXPECT_TRUE(told.contains(QString::fromStdString(server.SocketFolder()))) << told.toStdString();
}

// A login the server refuses, and a host that takes the connection and never answers: the start
// ends within a few seconds with libpq's text after the sentence.
TEST_F(ServerCardRoad, ALoginRefusedOrAHostThatNeverAnswersEndsTheStartWithinSeconds) {
    server.CreateRole("escritorio", "senha-certa");
    testsupport::SilentPeer silent;
    const struct {
        const char* name;
        int port;
        const char* serverSays;
    } cases[] = {
        {"wrong password", server.Port(), "password authentication failed"},
        {"never answers", silent.Port(), "timeout expired"},
    };
    testsupport::PgPassFile passFile("*:*:*:escritorio:senha-errada\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(folder->DataFolder() / "servidor.conf")
            << "host = 127.0.0.1\nport = " << c.port << "\ndbname = dalvek\nuser = escritorio\n";
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(StartAsTheProgram(), nullptr);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
        const QString told = fakes.dialogs.TakeTexts().join("|");
        EXPECT_TRUE(told.startsWith("Não foi possível conectar ao servidor de dados.\n"))
            << told.toStdString();
        EXPECT_TRUE(told.contains(c.serverSays)) << told.toStdString();
    }
}

TEST_F(ServerCardRoad, TablesOnTheServerThatCannotStoreTheCardsEndTheStart) {
    const struct {
        const char* change;
        const char* undo;
        const char* told;
    } cases[] = {
        {"ALTER TABLE ficha DROP COLUMN mes", "ALTER TABLE ficha ADD COLUMN mes VARCHAR(15)",
         "- falta na tabela FICHA a coluna MES."},
        // Without the key two PCs could store two cards under one number, neither deletable.
        {"ALTER TABLE ficha DROP CONSTRAINT ficha_pkey",
         "ALTER TABLE ficha ADD PRIMARY KEY (controle)",
         "- a coluna CONTROLE da tabela FICHA não é a chave primária (PRIMARY KEY) da tabela: "
         "sem ela, dois registros podem ficar com o mesmo número."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        raw->Exec(c.change);
        EXPECT_EQ(StartAsTheProgram(), nullptr);
        const QString told = fakes.dialogs.TakeTexts().join("|");
        EXPECT_TRUE(told.contains("O banco de dados \"dalvek")) << told.toStdString();
        EXPECT_TRUE(told.contains("não tem as tabelas de que o programa precisa"))
            << told.toStdString();
        EXPECT_TRUE(told.contains(QString::fromUtf8(c.told))) << told.toStdString();
        EXPECT_EQ(told.count("\r- "), 1) << told.toStdString();
        raw->Exec(c.undo);
    }
}

}  // namespace
