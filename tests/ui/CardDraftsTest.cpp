// The draft of the pending card through the window: written at every save, gone when the card
// is finalized or cancelled, and offered by the next start when the program ended before the
// card did. Continued, the page is as it was after the last save and the card finalizes as one
// made without a break; declined, the draft is deleted. A draft that cannot be written or read
// is told, and the work goes on. Each runs in both layouts of the data folder: in the program
// folder, and the Debian package's, where the program folder's Dados is a link to it.
#include <QApplication>
#include <QTest>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "calc/CardDraft.h"
#include "calc/Checksum.h"
#include "tests/ui/CardSteps.h"
#include "tests/data/SafetyFixtures.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/RawDatabase.h"

namespace fs = std::filesystem;

namespace {

using testsupport::Box;
using testsupport::RawDatabase;

constexpr cardsteps::Day kDays[] = {
    {3, "08:00", "08:00", "12:00", "13:00", "19:30"},
    {4, "08:00", "18:00", "23:00", "23:30", "03:00"},
    {5, "08:00", "08:00", "12:00", "13:00", "16:00"},  // short, confirmed
};

const QString kOfferTitle = QStringLiteral("Cartão não finalizado");

class CardDrafts : public testsupport::MainWindowTest,
                   public ::testing::WithParamInterface<testsupport::TempDataFolder::Layout> {
  protected:
    CardDrafts() : MainWindowTest(GetParam()) {}

    void SetUp() override {
        MainWindowTest::SetUp();
        Click(ui().btnec);
    }

    // Opens a card of March and saves its first `days` days.
    void SaveDays(const QString& nome, int days) {
        cardsteps::openCard(*window, nome, 2);
        for (int d = 0; d < days; ++d) {
            cardsteps::saveDay(*window, fakes.dialogs, kDays[d], d == 0);
        }
    }

    // The program ends with the card still pending, as when it is killed: nothing of the card
    // reaches the table, and its draft stays.
    void EndAbruptly() { CloseWindow(); }

    void Restart(bool continueCard) {
        fakes.dialogs.Clear();
        fakes.dialogs.AnswerNext(continueCard);
        StartWindow();
        fakes.dialogs.answers.clear();
    }

    std::vector<std::string> DraftFiles() const {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(DraftFolder(), ec)) {
            names.push_back(e.path().filename().string());
        }
        return names;
    }
    // The draft of a finalized or cancelled card is removed beside the window.
    bool DraftGone() const {
        return QTest::qWaitFor([&] { return DraftFiles().empty(); }, 10000);
    }
    fs::path DraftFolder() const { return folder->DataHome() / "dalvek" / "rascunhos"; }

    // Every column of a card but its number, as one text.
    std::string Card(std::int64_t controle) {
        return db.Row("SELECT * FROM FICHA WHERE CONTROLE = " + std::to_string(controle),
                      "CONTROLE");
    }

    // What the page shows in its fields.
    QStringList Fields() const {
        QStringList texts{ui().edtnomefunc->text(), ui().cbxmes->currentText(),
                          ui().edtdia->Text()};
        for (const TimeEdit* e :
             {ui().edtdiaria, ui().edte1p, ui().edts1p, ui().edte2p, ui().edts2p, ui().edthtrab,
              ui().edtnoturna, ui().edtextra, ui().edthmenor}) {
            texts << e->MaskedText();
        }
        return texts;
    }

    // The working state, every part of it, as a draft writes it.
    std::string State() const {
        calc::CardDraft d;
        d.state = window->State();
        return calc::formatCardDraft(d);
    }

    // The days kept beside a card, but its number, as one text.
    std::string KeptDays(std::int64_t controle) {
        const std::string n = std::to_string(controle);
        std::string text = db.Row("SELECT * FROM CARTAO WHERE CONTROLE = " + n, "CONTROLE");
        for (const std::int64_t dia :
             db.Ints("SELECT DIA FROM CARTAO_DIA WHERE CONTROLE = " + n + " ORDER BY DIA")) {
            text += "\n" + db.Row("SELECT * FROM CARTAO_DIA WHERE CONTROLE = " + n +
                                      " AND DIA = " + std::to_string(dia),
                                  "CONTROLE");
        }
        return text;
    }

    fs::path OwnDraft() const {
        for (const auto& e : fs::directory_iterator(DraftFolder())) {
            if (e.path().extension() == ".txt") {
                return e.path();
            }
        }
        return {};
    }

    RawDatabase db{folder->DatabaseFile()};
};

TEST_P(CardDrafts, AContinuedCardIsAsAfterItsLastSaveAndEndsAsOneMadeWithoutABreak) {
    // The card made without a break, to compare with.
    SaveDays(QStringLiteral("Ana Lúcia"), 3);
    Click(ui().btnFinalC);

    SaveDays(QStringLiteral("Ana Lúcia"), 2);
    const QStringList fields = Fields();
    const std::string state = State();
    ASSERT_EQ(window->qryFicha.FieldByName("CONTROLE").AsInteger(), 2);
    EndAbruptly();
    db.InsertCard(2, "Da outra cópia", "Maio");  // the card's number is taken meanwhile

    Restart(true);
    ASSERT_EQ(fakes.dialogs.shown.size(), 1u) << fakes.dialogs.TakeTexts().join("|").toStdString();
    const Box& offer = fakes.dialogs.shown[0];
    EXPECT_EQ(offer.kind, Box::Question);
    EXPECT_EQ(offer.title, kOfferTitle);
    EXPECT_EQ(offer.text, QStringLiteral("Foi encontrado um cartão não finalizado de Ana Lúcia, "
                                         "Março, com 2 dias salvos.\rDeseja continuar esse "
                                         "cartão?"));
    // The page after the last save: the card pending with its days, the same fields, the same
    // working state and the buttons of a saved day.
    EXPECT_EQ(ui().pgctl->currentWidget(), ui().tbsCalculo);
    EXPECT_EQ(window->qryFicha.State(), data::DataSetState::Insert);
    EXPECT_EQ(window->qryFicha.FieldByName("CONTROLE").AsInteger(), 2);
    EXPECT_EQ(window->qryFicha.FieldByName("NOME").AsString(), "Ana Lúcia");
    EXPECT_EQ(window->qryFicha.FieldByName("H_EXTRA3").AsString(), "02:30:00");
    EXPECT_EQ(window->qryFicha.FieldByName("H_NOTURNA4").AsString(), "04:30:00");
    EXPECT_TRUE(window->qryFicha.FieldByName("DIA5").IsNull());
    EXPECT_EQ(Fields(), fields);
    EXPECT_EQ(State(), state);
    for (QWidget* w : {ui().btnCalcD, ui().btnCancelC, ui().btnFinalC}) {
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    }
    for (QWidget* w :
         std::initializer_list<QWidget*>{ui().pndados, ui().Panel7, ui().btnCalcF, ui().btnSalvC}) {
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    }
    EXPECT_EQ(Focus(), ui().btnCalcD);
    EXPECT_EQ(db.Ints("SELECT CONTROLE FROM FICHA ORDER BY 1"),
              (std::vector<std::int64_t>{1, 2}));  // nothing written before the finalize

    Click(ui().btnCalcD);
    EXPECT_EQ(ui().edtdia->Value(), 5);
    cardsteps::saveDay(*window, fakes.dialogs, kDays[2], true);
    fakes.dialogs.Clear();
    Click(ui().btnFinalC);
    EXPECT_TRUE(fakes.dialogs.shown.empty()) << fakes.dialogs.TakeTexts().join("|").toStdString();
    EXPECT_EQ(fakes.sound.played.last(), "Palmas.wav");
    EXPECT_EQ(db.Ints("SELECT CONTROLE FROM FICHA ORDER BY 1"),
              (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_EQ(Card(3), Card(1));
    EXPECT_EQ(KeptDays(3), KeptDays(1));
    EXPECT_EQ(db.Int("SELECT COUNT(*) FROM CARTAO_DIA WHERE CONTROLE = 3"), 3);
    EXPECT_TRUE(DraftGone());
}

// A draft an older version wrote (of the first format, without the days whole) still continues
// its card, which is then stored as the older version stored it: without days, rather than with
// only those saved after the restart.
TEST_P(CardDrafts, ACardContinuedFromAnOlderDraftIsStoredWithoutItsDays) {
    SaveDays(QStringLiteral("Elza"), 2);
    const fs::path draft = OwnDraft();
    ASSERT_FALSE(draft.empty());
    EndAbruptly();
    std::string older;
    std::istringstream lines(safety::bytesOf(draft));
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("guardado=") || line.starts_with("estado.diasCompletos=") ||
            line.starts_with("soma=")) {
            continue;
        }
        if (line == "Sistema Dalvek: rascunho de cartão, formato 3") {
            line = "Sistema Dalvek: rascunho de cartão, formato 1";
        }
        older += line + "\n";
    }
    calc::Checksum sum;
    sum.Add(older);
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(sum.Value()));
    safety::writeBytes(draft, older + "soma=" + hex + "\n");

    Restart(true);
    ASSERT_EQ(window->qryFicha.State(), data::DataSetState::Insert)
        << fakes.dialogs.TakeTexts().join("|").toStdString();
    EXPECT_FALSE(window->State().savedDaysComplete);
    cardsteps::saveDay(*window, fakes.dialogs, kDays[2], false);
    fakes.dialogs.Clear();
    Click(ui().btnFinalC);
    EXPECT_TRUE(fakes.dialogs.shown.empty()) << fakes.dialogs.TakeTexts().join("|").toStdString();
    EXPECT_EQ(db.Text("SELECT H_EXTRA3 FROM FICHA WHERE CONTROLE = 1"), "02:30:00");
    EXPECT_EQ(db.Int("SELECT COUNT(*) FROM CARTAO"), 0);
    EXPECT_EQ(db.Int("SELECT COUNT(*) FROM CARTAO_DIA"), 0);

    // The next card keeps its days again.
    SaveDays(QStringLiteral("Fábio"), 1);
    Click(ui().btnFinalC);
    EXPECT_EQ(db.Int("SELECT COUNT(*) FROM CARTAO_DIA WHERE CONTROLE = 2"), 1);
}

TEST_P(CardDrafts, ADeclinedOrCancelledCardLeavesNoDraft) {
    SaveDays(QStringLiteral("Bruno"), 1);
    ASSERT_EQ(DraftFiles().size(), 2u);  // the draft and its lock
    EndAbruptly();

    Restart(false);
    ASSERT_EQ(fakes.dialogs.shown.size(), 1u);
    EXPECT_EQ(fakes.dialogs.shown[0].text,
              QStringLiteral("Foi encontrado um cartão não finalizado de Bruno, Março, com 1 dia "
                             "salvo.\rDeseja continuar esse cartão?"));
    EXPECT_EQ(ui().pgctl->currentWidget(), ui().tbsinfo);
    EXPECT_FALSE(window->qryFicha.Pending());
    EXPECT_TRUE(DraftGone());  // the declined draft is this copy's, removed beside the window
    CloseWindow();
    Restart(true);
    EXPECT_TRUE(fakes.dialogs.shown.empty());

    Click(ui().btnec);
    SaveDays(QStringLiteral("Carla"), 2);
    EXPECT_EQ(DraftFiles().size(), 2u);
    Click(ui().btnCancelC);
    EXPECT_TRUE(DraftGone());
    EXPECT_TRUE(db.Ints("SELECT CONTROLE FROM FICHA").empty());
}

TEST_P(CardDrafts, ADraftThatCannotBeWrittenOrReadIsToldAndTheWorkGoesOn) {
    // The drafts' folder is a file: the save is told, and the day is in the card all the same.
    fs::create_directories(DraftFolder().parent_path());
    safety::writeBytes(DraftFolder(), "não é uma pasta");
    SaveDays(QStringLiteral("Davi"), 1);
    ASSERT_EQ(fakes.dialogs.shown.size(), 1u);
    const QString told = fakes.dialogs.shown[0].text;
    EXPECT_TRUE(told.startsWith(QStringLiteral("Não foi possível gravar o rascunho")))
        << told.toStdString();
    EXPECT_TRUE(
        told.endsWith(QStringLiteral("\rO dia foi salvo no cartão, mas não poderá ser "
                                     "recuperado se o sistema for interrompido antes de o "
                                     "cartão ser finalizado.")))
        << told.toStdString();
    EXPECT_EQ(window->State().diasExtraH[3], 2);
    EXPECT_TRUE(ui().btnCalcD->isEnabled());
    Click(ui().btnCancelC);
    fs::remove(DraftFolder());

    // A draft damaged on the disk: told once, and kept aside.
    SaveDays(QStringLiteral("Davi"), 1);
    fs::path draft;
    for (const auto& e : fs::directory_iterator(DraftFolder())) {
        if (e.path().extension() == ".txt") {
            draft = e.path();
        }
    }
    EndAbruptly();
    std::string bytes = safety::bytesOf(draft);
    bytes[bytes.size() / 2] ^= 1;
    safety::writeBytes(draft, bytes);
    Restart(true);
    ASSERT_EQ(fakes.dialogs.shown.size(), 1u);
    EXPECT_EQ(fakes.dialogs.shown[0].text,
              QStringLiteral("Um cartão não finalizado não pôde ser recuperado: o arquivo está "
                             "danificado (a soma de conferência não bate)\rO rascunho foi "
                             "guardado como %1.danificado.")
                  .arg(QString::fromStdString(draft.string())));
    EXPECT_FALSE(window->qryFicha.Pending());
    EXPECT_EQ(DraftFiles(), std::vector<std::string>{draft.filename().string() + ".danificado"});
    CloseWindow();
    Restart(true);
    EXPECT_TRUE(fakes.dialogs.shown.empty());
}

// A kill or a power cut between the card's commit and its draft's removal, or a drafts' folder
// that cannot be changed then, leaves the draft of a stored card: the next start removes it
// without a question, also when the card took the next number because another copy had taken
// its own meanwhile, and the card is never stored twice. A draft of the same name and month
// whose days differ is still offered.
TEST_P(CardDrafts, TheDraftOfACardStoredAlreadyGoesWithoutAQuestion) {
    for (const bool numberTaken : {false, true}) {
        SCOPED_TRACE(numberTaken ? "its number taken meanwhile" : "under its own number");
        db.Exec("DELETE FROM FICHA");
        SaveDays(QStringLiteral("Elisa"), 2);
        if (numberTaken) {
            db.InsertCard(window->qryFicha.FieldByName("CONTROLE").AsInteger(), "Outra copia");
        }
        fs::path draft;
        for (const auto& e : fs::directory_iterator(DraftFolder())) {
            if (e.path().extension() == ".txt") {
                draft = e.path();
            }
        }
        const std::string kept = safety::bytesOf(draft);
        Click(ui().btnFinalC);
        ASSERT_EQ(db.Ints("SELECT CONTROLE FROM FICHA WHERE NOME = 'Elisa'").size(), 1u);
        EndAbruptly();
        safety::writeBytes(draft, kept);  // as the kill left it

        Restart(true);  // a question would be answered Yes, and store the card again
        EXPECT_TRUE(fakes.dialogs.shown.empty()) << fakes.dialogs.shown[0].text.toStdString();
        EXPECT_FALSE(window->qryFicha.Pending());
        EXPECT_TRUE(DraftFiles().empty());
        EXPECT_EQ(db.Ints("SELECT CONTROLE FROM FICHA WHERE NOME = 'Elisa'").size(), 1u);
        CloseWindow();
        StartWindow();
        Click(ui().btnec);
    }
    // The stored card with a day more than the draft's: not the draft's card.
    SaveDays(QStringLiteral("Elisa"), 1);
    EndAbruptly();
    Restart(false);
    ASSERT_EQ(fakes.dialogs.shown.size(), 1u);
    EXPECT_TRUE(fakes.dialogs.shown[0].text.startsWith(
        QStringLiteral("Foi encontrado um cartão não finalizado de Elisa, Março, com 1 dia")));
}

INSTANTIATE_TEST_SUITE_P(BothLayouts, CardDrafts,
                         ::testing::Values(testsupport::TempDataFolder::Layout::Plain,
                                           testsupport::TempDataFolder::Layout::Package),
                         [](const auto& info) { return testsupport::layoutName(info.param); });

}  // namespace
