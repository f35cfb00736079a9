// Through the real window, on both engines: a finalized card keeps the days saved into it and
// the year of its month, and the card list follows what the office's other PCs store, correct
// and delete, keeping its current card, though never while a handler or one of its boxes is
// under way.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <filesystem>
#include <memory>

#include "data/StandardQueries.h"
#include "data/cards/CardStore.h"
#include "tests/support/MainWindowFixture.h"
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
    QString Shown(int row, int column) const { return Grid()->index(row, column).data().toString(); }
    QString CurrentNumber() const {
        return Shown(ui().DBGrid1->currentIndex().row(), 0);
    }
    void SelectRow(int row) {
        ui().DBGrid1->setCurrentIndex(Grid()->index(row, 1));
        ASSERT_EQ(window->qryFicha2.RecNo(), row);
    }

    std::unique_ptr<testsupport::PgServer> server;
    std::unique_ptr<testsupport::StoredTables> other;  // another PC, or psql
    int ticks = 0;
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

INSTANTIATE_TEST_SUITE_P(BothEngines, CardDaysWindow,
                         ::testing::Values(Engine::Sqlite, Engine::Server),
                         [](const auto& info) { return testsupport::engineName(info.param); });

}  // namespace
