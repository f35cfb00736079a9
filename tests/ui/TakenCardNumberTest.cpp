// A card whose number another copy of the program stored while the card was pending: the
// finalize gives it the next free number, the highest stored plus 1 read afresh, and stores it
// without a message; the other copy's cards are left as they were. Other failures of the post
// keep their message and CL006F.
#include <QApplication>
#include <QTableView>

#include "tests/ui/CardSteps.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/RawDatabase.h"

namespace {

using testsupport::RawDatabase;

constexpr cardsteps::Day kDay{4, "08:00", "08:00", "12:00", "13:00", "18:30"};

// Every column of a card, joined as one text, to compare a row before and after.
std::string wholeCard(RawDatabase& db, std::int64_t controle) {
    return db.Row("SELECT * FROM FICHA WHERE CONTROLE = " + std::to_string(controle));
}

struct Taken {
    const char* name;
    std::vector<std::int64_t> stored;  // cards stored meanwhile by the other copy
    std::int64_t expected;             // the number the pending card is stored under
};

void PrintTo(const Taken& t, std::ostream* out) {
    *out << t.name;
}

class TakenCardNumber : public testsupport::MainWindowTest,
                        public ::testing::WithParamInterface<Taken> {
  protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        other.InsertCard(1, "Primeira");
        window->qryFicha2.Close();
        Click(ui().btnec);
    }

    // Opens a card (number 2), saves a day into it, and lets the other copy store its cards.
    void PendingCardMeetsTheOtherCopy(const std::vector<std::int64_t>& stored) {
        cardsteps::openCard(*window, QStringLiteral("Pendente d'Ávila"), 2);
        ASSERT_EQ(window->qryFicha.FieldByName("CONTROLE").AsInteger(), 2);
        cardsteps::saveDay(*window, fakes.dialogs, kDay, true);
        ASSERT_TRUE(fakes.dialogs.shown.empty())
            << fakes.dialogs.TakeTexts().join("|").toStdString();
        for (std::int64_t n : stored) {
            other.InsertCard(n, "Da outra cópia " + std::to_string(n), "Maio");
            other.Exec("UPDATE FICHA SET T_EXTRA = '01:00:00', DIA3 = 3 WHERE CONTROLE = " +
                       std::to_string(n));
        }
        for (std::int64_t n : stored) {
            before.push_back(wholeCard(other, n));
        }
    }

    // The pending card is stored whole under `controle`, shown as the grid's current row.
    void ExpectStoredAs(std::int64_t controle) {
        EXPECT_EQ(window->qryFicha.State(), data::DataSetState::Browse);
        EXPECT_EQ(fakes.sound.played.last(), "Palmas.wav");
        EXPECT_EQ(other.Text("SELECT NOME || '|' || MES || '|' || H_EXTRA4 || '|' || T_EXTRA || "
                             "'|' || T_HDIURNA || '|' || DIA31 FROM FICHA WHERE CONTROLE = " +
                             std::to_string(controle)),
                  "Pendente d'Ávila|Março|01:30:00|01:30:00|08:00:00|31");
        EXPECT_EQ(ui().DBGrid1->model()->index(ui().DBGrid1->currentIndex().row(), 0).data(),
                  QVariant(QString::number(controle)));
        EXPECT_TRUE(ui().btnCalcF->isEnabled());
        EXPECT_EQ(Focus(), ui().btnCalcF);
    }

    RawDatabase other{folder->DatabaseFile()};  // the other copy, open all along
    std::vector<std::string> before;
};

TEST_P(TakenCardNumber, TheCardTakesTheNextFreeNumberWithoutAMessage) {
    PendingCardMeetsTheOtherCopy(GetParam().stored);
    Click(ui().btnFinalC);
    EXPECT_TRUE(fakes.dialogs.shown.empty()) << fakes.dialogs.TakeTexts().join("|").toStdString();
    ExpectStoredAs(GetParam().expected);

    std::vector<std::int64_t> all{1};
    all.insert(all.end(), GetParam().stored.begin(), GetParam().stored.end());
    all.push_back(GetParam().expected);
    std::sort(all.begin(), all.end());
    EXPECT_EQ(other.Ints("SELECT CONTROLE FROM FICHA ORDER BY 1"), all);
    for (std::size_t i = 0; i < GetParam().stored.size(); ++i) {
        EXPECT_EQ(wholeCard(other, GetParam().stored[i]), before[i]);
    }
    EXPECT_EQ(other.Text("SELECT NOME FROM FICHA WHERE CONTROLE = 1"), "Primeira");

    // The next card follows the highest number again.
    cardsteps::openCard(*window, QStringLiteral("Seguinte"), 0);
    EXPECT_EQ(window->qryFicha.FieldByName("CONTROLE").AsInteger(), all.back() + 1);
}

INSTANTIATE_TEST_SUITE_P(Numbers, TakenCardNumber,
                         ::testing::Values(Taken{"ItsOwnNumber", {2}, 3},
                                           Taken{"ItsOwnAndTheNextOnes", {2, 3, 4}, 5},
                                           Taken{"ItsOwnAndAHigherOne", {2, 9}, 10}),
                         [](const auto& info) { return std::string(info.param.name); });

// A locked database is still a failure with its message and CL006F, the card pending; once the
// database is free the retry meets the number taken meanwhile and mends it without a message.
TEST_F(TakenCardNumber, ALockedDatabaseStillFailsWithItsMessagesAndTheRetryTakesTheNextNumber) {
    PendingCardMeetsTheOtherCopy({2});
    RawDatabase locker(folder->DatabaseFile());
    locker.Exec("BEGIN IMMEDIATE");  // the other copy is writing
    Click(ui().btnFinalC);
    EXPECT_EQ(fakes.dialogs.TakeTexts(),
              (QStringList{"Funcionário não gravado por problemas no sistema operacional",
                           "Código do Erro: CL006F\rErro ao finalizar calculos."}));
    EXPECT_EQ(fakes.sound.played.last(), "Explosao.wav");
    EXPECT_EQ(window->qryFicha.State(), data::DataSetState::Insert);
    EXPECT_TRUE(ui().btnFinalC->isEnabled());
    locker.Exec("ROLLBACK");
    EXPECT_EQ(other.Ints("SELECT CONTROLE FROM FICHA ORDER BY 1"),
              (std::vector<std::int64_t>{1, 2}));

    Click(ui().btnFinalC);
    EXPECT_TRUE(fakes.dialogs.shown.empty()) << fakes.dialogs.TakeTexts().join("|").toStdString();
    ExpectStoredAs(3);
    EXPECT_EQ(wholeCard(other, 2), before[0]);
}

}  // namespace
