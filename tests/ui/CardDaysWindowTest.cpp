// Through the real window, on both engines: a finalized card keeps the days saved into it and
// the year of its month, and the card list follows what the office's other PCs store, correct
// and delete, keeping its current card, though never while a handler or one of its boxes is
// under way.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>

#include "data/StandardQueries.h"
#include "data/cards/CardStore.h"
#include "platform/QtDialogs.h"
#include "tests/support/Files.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/PdfTools.h"
#include "tests/support/pg/EngineFolder.h"
#include "tests/support/pg/PgServer.h"
#include "tests/ui/CardSteps.h"

namespace {

using testsupport::Engine;

constexpr cardsteps::Day kNight{4, "08:00", "22:00", "02:00", "03:00", "07:30"};
constexpr cardsteps::Day kShort{5, "08:00", "08:00", "12:00", "13:00", "15:00"};
constexpr cardsteps::Day kFull{6, "08:00", "08:00", "12:00", "13:00", "17:00"};
constexpr cardsteps::Day kFullAgain{6, "08:00", "07:00", "12:00", "13:00", "18:45"};

class CardDaysWindow : public testsupport::MainWindowTest,
                       public ::testing::WithParamInterface<Engine> {
  protected:
    bool StartsWindow() const override { return false; }

    void SetUp() override {
        MainWindowTest::SetUp();
        if (GetParam() == Engine::Server) {
            server = std::make_unique<testsupport::PgServer>();
            const std::string conninfo =
                testsupport::putTablesOnServer(*server, folder->DataFolder());
            std::filesystem::remove(folder->DatabaseFile());
            other = testsupport::openStoredTables(conninfo);
        } else {
            other = testsupport::openStoredTables(folder->DatabaseFile());
        }
    }

    void Start() {
        StartWindow();
        Click(ui().btnec);
        ASSERT_EQ(ui().pgctl->currentWidget(), ui().tbsCalculo);
        // The clock ticks often, so that a test sees the list follow without waiting long.
        QTimer* clock = window->findChild<QTimer*>(QStringLiteral("Timer1"));
        ASSERT_NE(clock, nullptr);
        clock->setInterval(20);
        QObject::connect(clock, &QTimer::timeout, [this] { ++ticks; });
    }

    // Waits for `more` ticks of the window's clock.
    bool Ticks(int more) {
        const int until = ticks + more;
        return QTest::qWaitFor([&] { return ticks >= until; }, 10000);
    }

    std::unique_ptr<data::CardStore> Store() {
        return data::openCardStore(folder->Session(), data::kAliasHoras, 30);
    }

    QAbstractItemModel* Grid() const { return ui().DBGrid1->model(); }
    QString Shown(int row, int column) const {
        return Grid()->index(row, column).data().toString();
    }
    QString CurrentNumber() const { return Shown(ui().DBGrid1->currentIndex().row(), 0); }
    void SelectRow(int row) {
        ui().DBGrid1->setCurrentIndex(Grid()->index(row, 1));
        ASSERT_EQ(window->qryFicha2.RecNo(), row);
    }

    // An entry of the card list's menu, as the operator picks it.
    void Pick(const char* caption) {
        auto* menu = ui().DBGrid1->findChild<QMenu*>(QStringLiteral("DBGrid1Menu"));
        ASSERT_NE(menu, nullptr);
        for (QAction* action : menu->actions()) {
            if (action->text() == QString::fromUtf8(caption)) {
                action->trigger();
                QApplication::processEvents();
                return;
            }
        }
        FAIL() << "no entry " << caption;
    }

    // Finalizes a card of March (index 2) with the days given, through the page.
    void Finalize(const QString& nome, std::initializer_list<cardsteps::Day> days) {
        cardsteps::openCard(*window, nome, 2);
        bool first = true;
        for (const cardsteps::Day& d : days) {
            cardsteps::saveDay(*window, fakes.dialogs, d, first);
            first = false;
        }
        Click(ui().btnFinalC);
    }

    std::unique_ptr<testsupport::PgServer> server;
    std::unique_ptr<testsupport::StoredTables> other;  // another PC, or psql
    int ticks = 0;
    std::filesystem::path sheets = folder->Root() / "espelho.pdf";
};

// The days as saved: a night shift past midnight, a short day, a day saved twice (its second
// save); equal to what the page filed, with the year of the month.
TEST_P(CardDaysWindow, AFinalizedCardKeepsTheDaysSavedIntoIt) {
    Start();
    cardsteps::openCard(*window, QStringLiteral("Noêmia"), 11);  // Dezembro
    cardsteps::saveDay(*window, fakes.dialogs, kNight, true);
    cardsteps::saveDay(*window, fakes.dialogs, kShort, false);
    cardsteps::saveDay(*window, fakes.dialogs, kFull, false);
    cardsteps::saveDay(*window, fakes.dialogs, kFullAgain, false);
    const std::vector<calc::StoredDay> saved = window->State().savedDays;
    ASSERT_EQ(saved.size(), 3u);
    fakes.dialogs.Clear();
    Click(ui().btnFinalC);
    ASSERT_TRUE(fakes.dialogs.shown.empty()) << fakes.dialogs.TakeTexts().join("|").toStdString();

    const std::optional<calc::CardDays> kept = Store()->StoredDays(1);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->days, saved);
    EXPECT_EQ(kept->year, 2026);  // the clock says 22 December 2026
    const auto t = [](int h, int m) { return calc::TimeValue::FromHMS(h, m); };
    EXPECT_EQ(kept->days[0].e1p, t(22, 0));
    EXPECT_EQ(kept->days[0].s1p, t(2, 0));
    EXPECT_GT(kept->days[0].noturna, calc::TimeValue());
    EXPECT_EQ(kept->days[1].menor, t(2, 0));
    EXPECT_EQ(kept->days[2].e1p, t(7, 0));  // the second save of day 6
    EXPECT_EQ(kept->days[2].extra, t(2, 45));
    EXPECT_EQ(other->Text("SELECT NOME FROM CARTAO WHERE CONTROLE = 1"), "Noêmia");
    EXPECT_EQ(other->Ints("SELECT DIA FROM CARTAO_DIA WHERE CONTROLE = 1 ORDER BY DIA"),
              (std::vector<std::int64_t>{4, 5, 6}));
}

// The year of a card is that of the latest month of its name not after the day it is stored:
// "Dezembro" stored on 5 January is last year's, "Janeiro" this year's, a month typed with
// other letters and blanks is matched, and a month text that is no month's name keeps no year.
// A card opened on New Year's Eve and stored on New Year's Day counts from the day it is stored.
TEST_P(CardDaysWindow, TheYearIsThatOfTheLatestMonthOfItsNameNotAfterTheDayItIsStored) {
    Start();
    fakes.clock.now = QDateTime(QDate(2027, 1, 5), QTime(9, 0));
    const struct {
        int monthIndex;
        QString typed;
        std::optional<int> year;
    } cards[] = {
        {11, {}, 2026},
        {0, {}, 2027},
        {0, QStringLiteral(" MARÇO "), 2026},
        {0, QStringLiteral("Mar"), std::nullopt},
        {0, QStringLiteral("13"), std::nullopt},
    };
    int controle = 0;
    for (const auto& c : cards) {
        SCOPED_TRACE(c.typed.isEmpty() ? std::to_string(c.monthIndex) : c.typed.toStdString());
        cardsteps::openCard(*window, QStringLiteral("Ano"), c.monthIndex, c.typed);
        cardsteps::saveDay(*window, fakes.dialogs, kFull, true);
        Click(ui().btnFinalC);
        const auto kept = Store()->StoredDays(++controle);
        ASSERT_TRUE(kept);
        EXPECT_EQ(kept->year, c.year);
    }
    fakes.clock.now = QDateTime(QDate(2026, 12, 31), QTime(23, 50));
    cardsteps::openCard(*window, QStringLiteral("Virada"), 0);  // Janeiro
    cardsteps::saveDay(*window, fakes.dialogs, kFull, true);
    fakes.clock.now = QDateTime(QDate(2027, 1, 1), QTime(0, 10));
    Click(ui().btnFinalC);
    EXPECT_EQ(Store()->StoredDays(++controle)->year, 2027);
}

// The list shows within a few ticks what another PC stored, corrected and deleted, with the
// current card still current and the rows in view where they were.
TEST_P(CardDaysWindow, TheListFollowsTheOtherPCsKeepingItsCurrentCard) {
    other->InsertCards(60);
    Start();
    ASSERT_EQ(Grid()->rowCount(), 60);
    SelectRow(29);  // card 30, at the top of the rows in view
    ui().DBGrid1->scrollTo(Grid()->index(29, 1), QAbstractItemView::PositionAtTop);
    const int top = ui().DBGrid1->verticalScrollBar()->value();
    ASSERT_GT(top, 0);

    other->InsertCard(61, "Da outra", "Maio");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Grid()->rowCount() == 61; }, 10000));
    EXPECT_EQ(Shown(60, 1), "Da outra");
    EXPECT_EQ(CurrentNumber(), "30");
    EXPECT_EQ(window->qryFicha2.RecNo(), 29);
    EXPECT_EQ(ui().DBGrid1->verticalScrollBar()->value(), top);

    other->Exec("DELETE FROM FICHA WHERE CONTROLE <= 10");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Grid()->rowCount() == 51; }, 10000));
    EXPECT_EQ(CurrentNumber(), "30");
    EXPECT_EQ(window->qryFicha2.RecNo(), 19);

    // A card corrected under its number.
    other->Exec("UPDATE FICHA SET NOME = 'Corrigido', T_EXTRA = '02:00:00' WHERE CONTROLE = 30");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Shown(19, 1) == "Corrigido"; }, 10000));
    EXPECT_EQ(Shown(19, 4), "02:00:00");
    EXPECT_EQ(CurrentNumber(), "30");

    // The current card deleted: the card after it becomes current.
    other->Exec("DELETE FROM FICHA WHERE CONTROLE = 30");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Grid()->rowCount() == 50; }, 10000));
    EXPECT_EQ(CurrentNumber(), "31");

    // Nothing read again while nothing changed.
    int reads = 0;
    window->qryFicha2.BeforeOpen = [&reads, before = window->qryFicha2.BeforeOpen] {
        ++reads;
        before();
    };
    ASSERT_TRUE(Ticks(5));
    EXPECT_EQ(reads, 0);
}

// A server that closed the window's connections (restarted) is found again beside the window,
// and the list follows again, though the window itself writes nothing.
TEST_P(CardDaysWindow, TheListFollowsAgainAfterTheServerClosedItsConnections) {
    if (GetParam() != Engine::Server) {
        GTEST_SKIP() << "a server's connections";
    }
    other->InsertCards(3);
    Start();
    ASSERT_EQ(Grid()->rowCount(), 3);
    const std::string others =
        "FROM pg_stat_activity WHERE pid <> pg_backend_pid() AND datname = current_database()";
    other->Exec("SELECT pg_terminate_backend(pid) " + others);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return other->Int("SELECT count(*) " + others) == std::int64_t{0}; }, 10000));
    ASSERT_TRUE(Ticks(3));

    other->InsertCard(4, "Depois do reinício", "Maio");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Grid()->rowCount() == 4; }, 10000));
    EXPECT_EQ(Shown(3, 1), "Depois do reinício");
}

// While a deletion's boxes are up the list stays as the operator saw it, so the card the
// question names is the one deleted; the list follows again once the handler has ended.
TEST_P(CardDaysWindow, TheListStaysWhileAHandlersBoxIsUp) {
    other->InsertCard(1, "Um", "Março");
    other->InsertCard(2, "Dois", "Março");
    Start();
    SelectRow(1);
    int boxes = 0;
    fakes.dialogs.whileShown = [&](const testsupport::Box&) {
        if (boxes++ == 0) {
            other->Exec("DELETE FROM FICHA WHERE CONTROLE = 1");
            other->InsertCard(3, "Três", "Março");
        }
        ASSERT_TRUE(Ticks(3));
        EXPECT_EQ(Grid()->rowCount(), 2);
        EXPECT_EQ(Shown(1, 1), "Dois");
        EXPECT_EQ(window->qryFicha2.RecNo(), 1);
    };
    fakes.dialogs.AnswerNext(true);
    Click(ui().btnexcluir);
    fakes.dialogs.whileShown = nullptr;
    EXPECT_EQ(boxes, 2);
    EXPECT_EQ(fakes.dialogs.shown[0].text,
              QStringLiteral("Você está prestes a excluir o funcionário(a):\rDois"));
    EXPECT_EQ(other->Ints("SELECT CONTROLE FROM FICHA ORDER BY 1"), std::vector<std::int64_t>{3});
    EXPECT_EQ(Grid()->rowCount(), 1);
    EXPECT_EQ(Shown(0, 1), "Três");
}

// "Espelho de ponto (PDF)...": the selected card's sheet, or every card's, in a file the
// operator names; what the pages say is what was stored.
TEST_P(CardDaysWindow, TheTimeSheetsOfTheSelectedCardOrOfEveryCardGoIntoAFile) {
    other->Exec("INSERT INTO Info (Nome_Empresa) VALUES ('Padaria Pão Quente')");
    Start();
    fakes.clock.now = QDateTime(QDate(2027, 4, 2), QTime(9, 0));
    Finalize(QStringLiteral("Noêmia Antunes"), {kNight, kShort});
    Finalize(QStringLiteral("Olavo Bilac"), {kFull});
    other->InsertCard(3, "Antigo", "Março");  // stored by an older copy: no days
    ASSERT_TRUE(QTest::qWaitFor([&] { return Grid()->rowCount() == 3; }, 10000));
    SelectRow(0);
    fakes.dialogs.Clear();
    fakes.files.answer = QString::fromStdString(sheets.string());

    fakes.dialogs.ChooseNext(0);
    Pick("Espelho de ponto (PDF)...");
    ASSERT_EQ(fakes.dialogs.shown.size(), 1u) << fakes.dialogs.TakeTexts().join("|").toStdString();
    EXPECT_EQ(fakes.dialogs.shown[0].kind, testsupport::Box::Choice);
    EXPECT_EQ(fakes.dialogs.shown[0].title, "Espelho de ponto");
    EXPECT_EQ(fakes.dialogs.shown[0].text,
              "Espelho de ponto do cartão selecionado, N.º 1 (Noêmia Antunes), ou de todos os 3 "
              "cartões da lista?");
    EXPECT_EQ(fakes.dialogs.offered,
              QStringList({"Cartão selecionado", "Todos os cartões", "Cancelar"}));
    ASSERT_EQ(fakes.files.asked.size(), 1u);
    EXPECT_EQ(fakes.files.asked[0].title, "Espelho de ponto (PDF)");
    EXPECT_TRUE(fakes.files.asked[0].suggested.endsWith("/espelho-de-ponto-1.pdf"))
        << fakes.files.asked[0].suggested.toStdString();
    ASSERT_EQ(testsupport::pdfPageCount(sheets), 1);
    const std::string page = testsupport::pdfText(sheets, 1);
    for (const char* seen : {"Empresa: Padaria Pão Quente", "Funcionário: Noêmia Antunes",
                             "Mês: Março de 2027", "Cartão N.º 1"}) {
        EXPECT_NE(page.find(seen), std::string::npos) << seen << "\n" << page;
    }
    EXPECT_TRUE(std::regex_search(page, std::regex(R"(04\s+Qui\s+22:00\s+02:00\s+03:00\s+07:30)")))
        << page;
    EXPECT_TRUE(std::regex_search(page, std::regex(R"(05\s+Sex\s+08:00\s+12:00\s+13:00\s+15:00)")))
        << page;
    EXPECT_EQ(
        window->statusBar()->currentMessage(),
        "Arquivo gravado: " + QString::fromStdString(sheets.string()) + " (1 espelho de ponto)");

    fakes.dialogs.Clear();
    fakes.dialogs.ChooseNext(1);
    Pick("Espelho de ponto (PDF)...");
    EXPECT_TRUE(fakes.files.asked.back().suggested.endsWith("/espelho-de-ponto-2027-04.pdf"));
    ASSERT_EQ(testsupport::pdfPageCount(sheets), 3);
    EXPECT_NE(testsupport::pdfText(sheets, 2).find("Funcionário: Olavo Bilac"), std::string::npos);
    const std::string old = testsupport::pdfText(sheets, 3);
    EXPECT_NE(old.find("Funcionário: Antigo"), std::string::npos) << old;
    EXPECT_NE(old.find("antes de o sistema guardar os horários"), std::string::npos) << old;

    // Cancelled at the choice or at the file: nothing is written.
    std::filesystem::remove(sheets);
    Pick("Espelho de ponto (PDF)...");  // the fake answers "Cancelar"
    fakes.dialogs.ChooseNext(1);
    fakes.files.answer.reset();
    Pick("Espelho de ponto (PDF)...");
    EXPECT_FALSE(std::filesystem::exists(sheets));
}

// The spreadsheet of days gives each day's daily hours and times, from the days kept; a card
// stored before they were kept has them empty.
TEST_P(CardDaysWindow, TheSpreadsheetOfDaysHasTheTimesTyped) {
    Start();
    Finalize(QStringLiteral("Noêmia"), {kNight, kShort});
    other->InsertCard(2, "Antigo", "Março");
    other->Exec("UPDATE FICHA SET H_EXTRA3 = '01:00:00' WHERE CONTROLE = 2");
    const std::filesystem::path csv = folder->Root() / "dias.csv";
    fakes.files.answer = QString::fromStdString(csv.string());
    Pick("Exportar dias para planilha (CSV)...");
    std::ifstream in(csv, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find(";Horas Diárias;Entrada 1;Saída 1;Entrada 2;Saída 2\r\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("1;Noêmia;Março;4;00:30:00;06:00:00;08:00:00;22:00:00;02:00:00;03:00:00;"
                        "07:30:00\r\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("1;Noêmia;Março;5;00:00:00;00:00:00;08:00:00;08:00:00;12:00:00;13:00:00;"
                        "15:00:00\r\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("2;Antigo;Março;3;01:00:00;;;;;;\r\n"), std::string::npos) << text;
}

// The selected card deleted by another PC before the answer: no sheet of another card, the
// operator told, the list read again.
TEST_P(CardDaysWindow, TheSheetOfACardDeletedMeanwhileIsNotDrawn) {
    other->InsertCard(1, "Um", "Março");
    other->InsertCard(2, "Dois", "Março");
    Start();
    SelectRow(1);
    fakes.files.answer = QString::fromStdString(sheets.string());
    fakes.dialogs.whileShown = [&](const testsupport::Box& box) {
        if (box.kind == testsupport::Box::Choice) {
            other->Exec("DELETE FROM FICHA WHERE CONTROLE = 2");
            other->InsertCard(2, "Outro", "Março");
        }
    };
    fakes.dialogs.ChooseNext(0);
    Pick("Espelho de ponto (PDF)...");
    fakes.dialogs.whileShown = nullptr;
    EXPECT_EQ(fakes.dialogs.TakeTexts().last(),
              "O cartão N.º 2 de Dois já não está gravado como aparece na lista: outra cópia do "
              "sistema o alterou ou excluiu. A lista foi atualizada.");
    EXPECT_FALSE(std::filesystem::exists(sheets));
    EXPECT_EQ(Shown(1, 1), "Outro");
}

// "Imprimir espelho de ponto...": the same pages as one job to the printer chosen in
// "Imprimir em:"; a dot-matrix queue prints the card, not the sheet, and gets nothing.
TEST_P(CardDaysWindow, TheSheetsGoToThePrinterChosenButNeverToADotMatrixOne) {
    fakes.printers.names = {"Laser em LPT1:"};
    Start();
    Finalize(QStringLiteral("Paula"), {kFull});
    ui().ComboBox1->setCurrentIndex(-1);
    fakes.dialogs.Clear();
    Pick("Imprimir espelho de ponto...");
    EXPECT_EQ(fakes.dialogs.TakeTexts(),
              QStringList{QStringLiteral("Impressora não selecionada.")});
    EXPECT_TRUE(fakes.destinations.opened.empty());

    ui().ComboBox1->setCurrentIndex(0);
    fakes.dialogs.Clear();
    Pick("Imprimir espelho de ponto...");  // the only card: no question
    EXPECT_EQ(fakes.dialogs.TakeTexts(),
              QStringList{QStringLiteral(
                  "A impressora \"LPT1\" é matricial: ela imprime o cartão (\"&Imprimir "
                  "Fichas\"), não o espelho de ponto.\rEscolha em \"Imprimir em:\" uma "
                  "impressora comum, ou salve o espelho de ponto em PDF.")});
    EXPECT_TRUE(fakes.destinations.written.empty());
    EXPECT_EQ(fakes.destinations.closed, 0);

    fakes.destinations.kind = print::DocumentKind::Pdf;
    Pick("Imprimir espelho de ponto...");
    EXPECT_TRUE(fakes.dialogs.shown.empty()) << fakes.dialogs.TakeTexts().join("|").toStdString();
    EXPECT_EQ(fakes.destinations.closed, 1);
    EXPECT_TRUE(fakes.destinations.written.starts_with("%PDF-"));
    testsupport::writeBytes(sheets, fakes.destinations.written);
    EXPECT_NE(testsupport::pdfText(sheets).find("Funcionário: Paula"), std::string::npos);
    EXPECT_EQ(window->statusBar()->currentMessage(),
              "Espelho de ponto enviado para LPT1 (1 espelho de ponto)");
}

// Every card's sheets are drawn off the window's thread, behind a progress box whose
// "Cancelar" stops them: no file is left.
TEST_P(CardDaysWindow, SheetsOfEveryCardCanBeCancelled) {
    other->InsertCards(4000);
    Start();
    fakes.files.answer = QString::fromStdString(sheets.string());
    bool cancelled = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QProgressDialog*>(w);
            if (box != nullptr && box->isVisible() && !cancelled &&
                box->objectName() == "frmProgresso") {
                EXPECT_EQ(box->windowTitle(), "Espelho de ponto");
                std::filesystem::create_directories(DALVEK_SCREENSHOT_DIR);
                box->grab().save(QStringLiteral(DALVEK_SCREENSHOT_DIR "/espelho-progresso.png"));
                if (QPushButton* cancel = box->findChild<QPushButton*>()) {
                    cancelled = true;
                    cancel->click();
                }
            }
        }
    });
    watch.start(20);
    fakes.dialogs.ChooseNext(1);
    Pick("Espelho de ponto (PDF)...");
    watch.stop();
    ASSERT_TRUE(cancelled) << "the sheets ended before their box showed";
    EXPECT_FALSE(std::filesystem::exists(sheets));
    EXPECT_EQ(window->statusBar()->currentMessage(),
              "Espelho de ponto cancelado: nenhum arquivo foi gravado.");
    for (const auto& e : std::filesystem::directory_iterator(folder->Root())) {
        EXPECT_FALSE(e.path().filename().string().starts_with(".espelho")) << e.path();
    }
}

// The box of a choice, as the program shows it: a button for each answer, the first the
// default, Esc the last.
TEST(ChoiceBox, AnswersWithTheButtonPressedAndEscWithTheLast) {
    platform::QtDialogs dialogs;
    const QStringList answers{"Cartão selecionado", "Todos os cartões", "Cancelar"};
    const struct {
        const char* press;  // a button's text, or nothing for Esc
        int answer;
    } cases[] = {{"Todos os cartões", 1}, {nullptr, 2}, {"Cartão selecionado", 0}};
    for (const auto& c : cases) {
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->windowTitle(), "Espelho de ponto");
            EXPECT_EQ(box->text(), "Do cartão selecionado\nou de todos?");
            ASSERT_EQ(box->buttons().size(), 3);
            EXPECT_EQ(box->defaultButton()->text(), "Cartão selecionado");
            if (c.press == nullptr) {
                std::filesystem::create_directories(DALVEK_SCREENSHOT_DIR);
                box->grab().save(QStringLiteral(DALVEK_SCREENSHOT_DIR "/espelho-escolha.png"));
                QTest::keyClick(box, Qt::Key_Escape);
                return;
            }
            for (QAbstractButton* b : box->buttons()) {
                if (b->text() == QString::fromUtf8(c.press)) {
                    b->click();
                }
            }
        });
        EXPECT_EQ(
            dialogs.Choose("Do cartão selecionado\rou de todos?", "Espelho de ponto", answers),
            c.answer);
    }
}

INSTANTIATE_TEST_SUITE_P(BothEngines, CardDaysWindow,
                         ::testing::Values(Engine::Sqlite, Engine::Server),
                         [](const auto& info) { return testsupport::engineName(info.param); });

}  // namespace
