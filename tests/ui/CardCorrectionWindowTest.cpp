// "Corrigir cartão..." through the real window, on both engines: the current card opened as the
// pending card, as after saving its last day; a day of it shown as saved whenever the day field
// comes to it; a day typed again, one added, one taken out, the name and month changed, each
// correction stored as the card typed afresh with the same days would be, under its number, with
// its year, the card as it was kept among the deleted; refused when another copy deleted or
// corrected the card; a pending card for the exit rule and "&Zerar Funcionários"; cancelled,
// the card stays as it was; its draft comes back as a correction and never stores a second card.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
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

namespace fs = std::filesystem;

namespace {

using testsupport::Box;
using testsupport::Engine;

constexpr cardsteps::Day kNight{4, "08:00", "22:00", "02:00", "03:00", "07:30"};
constexpr cardsteps::Day kShort{5, "08:00", "08:00", "12:00", "13:00", "15:00"};
constexpr cardsteps::Day kFull{6, "08:00", "08:00", "12:00", "13:00", "17:00"};
constexpr cardsteps::Day kShortFixed{5, "08:00", "08:00", "12:00", "13:00", "18:10"};
constexpr cardsteps::Day kAdded{8, "06:00", "06:00", "10:00", "10:30", "12:30"};

const QString kFinalizeFirst = QStringLiteral("Finalize os calculos primeiro.");

class CardCorrectionWindow : public testsupport::MainWindowTest,
                             public ::testing::WithParamInterface<Engine> {
  protected:
    bool StartsWindow() const override { return false; }

    void SetUp() override {
        MainWindowTest::SetUp();
        if (GetParam() == Engine::Server) {
            server = std::make_unique<testsupport::PgServer>();
            const std::string conninfo =
                testsupport::putTablesOnServer(*server, folder->DataFolder());
            fs::remove(folder->DatabaseFile());
            other = testsupport::openStoredTables(conninfo);
        } else {
            other = testsupport::openStoredTables(folder->DatabaseFile());
        }
    }

    // The window on the calculation page; its clock held, so that the list stays as read until
    // a handler reads it again.
    void Start() {
        StartWindow();
        window->findChild<QTimer*>(QStringLiteral("Timer1"))->stop();
        Click(ui().btnec);
        ASSERT_EQ(ui().pgctl->currentWidget(), ui().tbsCalculo);
    }

    std::unique_ptr<data::CardStore> Store() {
        return data::openCardStore(folder->Session(), data::kAliasHoras, 30);
    }
    std::optional<data::StoredCard> Stored(std::int64_t controle) {
        return Store()->OpenReader()->Card(controle);
    }

    QAbstractItemModel* Grid() const { return ui().DBGrid1->model(); }
    void SelectRow(int row) {
        ui().DBGrid1->setCurrentIndex(Grid()->index(row, 1));
        ASSERT_EQ(window->qryFicha2.RecNo(), row);
    }
    QPushButton* TakeOut() const {
        return window->findChild<QPushButton*>(QStringLiteral("btnRetirarD"));
    }

    // Finalizes a card of March (index 2) typed with these days.
    void Finalize(const QString& nome, std::initializer_list<cardsteps::Day> days) {
        cardsteps::openCard(*window, nome, 2);
        bool first = true;
        for (const cardsteps::Day& d : days) {
            cardsteps::saveDay(*window, fakes.dialogs, d, first);
            first = false;
        }
        Click(ui().btnFinalC);
    }

    // F2 on the list, its row `row` current.
    void CorrectRow(int row) {
        if (row >= 0) {
            SelectRow(row);
        }
        ui().DBGrid1->setFocus();
        QTest::keyClick(ui().DBGrid1, Qt::Key_F2);
        QApplication::processEvents();
    }

    // The enabled state of the page's workflow controls, in the order of its state table.
    std::vector<bool> Controls() const {
        std::vector<bool> on;
        for (QWidget* w : std::initializer_list<QWidget*>{
                 ui().pndados, ui().Panel7, ui().gpbresultado, ui().btnecalc, ui().btnCalcF,
                 ui().btnCalcD, ui().btnSalvC, ui().btnCancelC, ui().btnFinalC}) {
            on.push_back(w->isEnabled());
        }
        return on;
    }
    QStringList Times() const {
        QStringList texts;
        for (const TimeEdit* e :
             {ui().edtdiaria, ui().edte1p, ui().edts1p, ui().edte2p, ui().edts2p}) {
            texts << e->MaskedText();
        }
        return texts;
    }
    QStringList Results() const {
        QStringList texts;
        for (const TimeEdit* e : {ui().edthtrab, ui().edtnoturna, ui().edtextra, ui().edthmenor}) {
            texts << e->MaskedText();
        }
        return texts;
    }

    std::int64_t Count(const std::string& table) {
        return other->Int("SELECT count(*) FROM " + table).value_or(-1);
    }

    std::unique_ptr<testsupport::PgServer> server;
    std::unique_ptr<testsupport::StoredTables> other;  // another PC, or psql
};

// As the operator can use them ("&Efetuar Calculos" lies inside the day's panel).
const std::vector<bool> kSaved{false, false, false, false, false, true, false, true, true};
const std::vector<bool> kNoCard{false, false, false, false, true, false, false, false, false};

// F2 on the list, as the menu shows it, opens the current card as after saving its
// highest-numbered day; the day field then shows each day the card holds as it was saved,
// typed, by the arrows or by "Calcular Novo &Dia", and keeps the texts for a day it does not.
TEST_P(CardCorrectionWindow, OpensTheCardAsAfterSavingItsLastDay) {
    Start();
    Finalize(QStringLiteral("Noêmia"), {kNight, kShort, kFull});
    Finalize(QStringLiteral("Olavo"), {kFull});
    const calc::CardDays stored = *Store()->StoredDays(1);

    auto* menu = ui().DBGrid1->findChild<QMenu*>(QStringLiteral("DBGrid1Menu"));
    ASSERT_NE(menu, nullptr);
    const QList<QAction*> entries = menu->actions();
    ASSERT_GE(entries.size(), 2);
    EXPECT_EQ(entries[entries.size() - 2]->text(), QStringLiteral("Corrigir cartão..."));
    EXPECT_EQ(entries[entries.size() - 2]->shortcut(), QKeySequence(Qt::Key_F2));
    EXPECT_EQ(entries.last()->text(), QStringLiteral("Cartões excluídos..."));

    fakes.dialogs.Clear();
    CorrectRow(0);
    ASSERT_TRUE(fakes.dialogs.shown.empty()) << fakes.dialogs.TakeTexts().join("|").toStdString();
    ASSERT_TRUE(window->qryFicha.Pending());
    EXPECT_EQ(window->qryFicha.FieldByName("CONTROLE").AsInteger(), 1);
    EXPECT_EQ(window->qryFicha.FieldByName("NOME").AsString(), "Noêmia");
    EXPECT_EQ(window->qryFicha.FieldByName("MES").AsString(), "Março");
    for (int d = 1; d <= 31; ++d) {
        EXPECT_EQ(window->qryFicha.FieldByName("DIA" + std::to_string(d)).IsNull(), d < 4 || d > 6)
            << d;
    }
    EXPECT_EQ(Controls(), kSaved);
    EXPECT_EQ(Focus(), ui().btnCalcD);
    ASSERT_NE(TakeOut(), nullptr);
    EXPECT_TRUE(TakeOut()->isVisible());
    EXPECT_FALSE(TakeOut()->isEnabled());  // inside the day's panel
    EXPECT_EQ(ui().edtnomefunc->text(), "Noêmia");
    EXPECT_EQ(ui().cbxmes->currentText(), "Março");
    EXPECT_EQ(ui().edtdia->Text(), "6");
    EXPECT_EQ(Times(), QStringList({"08:00", "08:00", "12:00", "13:00", "17:00"}));
    EXPECT_EQ(Results(), QStringList({"08:00", "00:00", "00:00", "00:00"}));
    EXPECT_EQ(window->State().savedDays, stored.days);
    EXPECT_EQ(window->State().dia, 6);
    EXPECT_EQ(window->State().diasMenorH[5], 2);
    EXPECT_EQ(window->qryFicha2.RecNo(), 0);

    // "Calcular Novo &Dia": day 7, not in the card, keeps the texts; the name and month may
    // change too.
    Click(ui().btnCalcD);
    if (GetParam() == Engine::Sqlite) {
        fs::create_directories(DALVEK_SCREENSHOT_DIR);
        window->grab().save(QStringLiteral(DALVEK_SCREENSHOT_DIR "/correcao.png"));
    }
    EXPECT_EQ(ui().edtdia->Text(), "7");
    EXPECT_TRUE(ui().Panel7->isEnabled());
    EXPECT_TRUE(TakeOut()->isEnabled());
    EXPECT_EQ(Times(), QStringList({"08:00", "08:00", "12:00", "13:00", "17:00"}));
    cardsteps::typeInto(ui().edtdia, QStringLiteral("4"));
    EXPECT_EQ(Times(), QStringList({"08:00", "22:00", "02:00", "03:00", "07:30"}));
    QTest::keyClick(ui().edtdia, Qt::Key_Up);
    EXPECT_EQ(ui().edtdia->Text(), "5");
    EXPECT_EQ(Times(), QStringList({"08:00", "08:00", "12:00", "13:00", "15:00"}));
    QTest::keyClick(ui().edtdia, Qt::Key_Up);
    QTest::keyClick(ui().edtdia, Qt::Key_Up);
    EXPECT_EQ(ui().edtdia->Text(), "7");
    EXPECT_EQ(Times(), QStringList({"08:00", "08:00", "12:00", "13:00", "17:00"}));
    // A card being typed keeps its texts, whatever day comes into the field.
    Click(ui().btnCancelC);
    EXPECT_FALSE(TakeOut()->isVisible());
    EXPECT_EQ(ui().btnecalc->width(), 606);
    cardsteps::openCard(*window, QStringLiteral("Nova"), 2);
    cardsteps::saveDay(*window, fakes.dialogs, kNight, true);
    Click(ui().btnCalcD);
    cardsteps::typeInto(ui().edtdia, QStringLiteral("4"));
    EXPECT_EQ(Times(), QStringList({"08:00", "22:00", "02:00", "03:00", "07:30"}));
    cardsteps::fillDay(*window, kFull);
    cardsteps::typeInto(ui().edtdia, QStringLiteral("4"));
    EXPECT_EQ(Times(), QStringList({"08:00", "08:00", "12:00", "13:00", "17:00"}));
}

// A day typed again, a day added, the name and month changed: each corrected card is the card
// typed afresh with the days it ends with, under its own number, with the year it had; the card
// as it was is kept among the deleted cards, to be brought back.
TEST_P(CardCorrectionWindow, EachCorrectionStoresWhatTheCardTypedAfreshWould) {
    Start();
    const struct {
        const char* name;
        std::vector<cardsteps::Day> saved;  // in the correction
        QString nome, mes;                  // typed in the correction, when not empty
        std::initializer_list<cardsteps::Day> afresh;
    } cases[] = {
        {"a day typed again", {kShortFixed}, {}, {}, {kNight, kShortFixed, kFull}},
        {"a day added", {kAdded}, {}, {}, {kNight, kShort, kFull, kAdded}},
        {"the name and month",
         {},
         QStringLiteral("Noêmia Antunes"),
         QStringLiteral("Abril"),
         {kNight, kShort, kFull}},
    };
    std::int64_t controle = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fakes.clock.now = QDateTime(QDate(2026, 12, 22), QTime(8, 30));
        Finalize(QStringLiteral("Noêmia"), {kNight, kShort, kFull});
        const std::int64_t corrected = ++controle;
        const data::StoredCard before = *Stored(corrected);
        EXPECT_EQ(before.days->year, 2026);

        fakes.clock.now = QDateTime(QDate(2027, 4, 2), QTime(9, 0));  // Março is 2027's now
        CorrectRow(Grid()->rowCount() - 1);
        ASSERT_TRUE(window->qryFicha.Pending());
        for (const cardsteps::Day& d : c.saved) {
            cardsteps::saveDay(*window, fakes.dialogs, d, false);
        }
        if (!c.nome.isEmpty()) {
            Click(ui().btnCalcD);
            cardsteps::typeInto(ui().edtnomefunc, c.nome);
            ui().cbxmes->setCurrentIndex(ui().cbxmes->findText(c.mes));
        }
        fakes.dialogs.Clear();
        fakes.sound.played.clear();
        Click(ui().btnFinalC);
        ASSERT_TRUE(fakes.dialogs.shown.empty())
            << fakes.dialogs.TakeTexts().join("|").toStdString();
        EXPECT_EQ(fakes.sound.played, QStringList{"Palmas.wav"});
        EXPECT_FALSE(window->qryFicha.Pending());
        EXPECT_EQ(Controls(), kNoCard);
        EXPECT_EQ(Focus(), ui().btnCalcF);
        EXPECT_FALSE(TakeOut()->isVisible());
        EXPECT_EQ(window->qryFicha2.RecNo(), corrected - 1);  // the corrected card current

        // The card typed afresh, with the same name and month, to compare with.
        cardsteps::openCard(*window, c.nome.isEmpty() ? QStringLiteral("Noêmia") : c.nome,
                            c.mes.isEmpty() ? 2 : ui().cbxmes->findText(c.mes));
        bool first = true;
        for (const cardsteps::Day& d : c.afresh) {
            cardsteps::saveDay(*window, fakes.dialogs, d, first);
            first = false;
        }
        Click(ui().btnFinalC);
        const std::int64_t afresh = ++controle;
        const data::StoredCard now = *Stored(corrected);
        const data::StoredCard typed = *Stored(afresh);
        EXPECT_EQ(now.row, typed.row);
        ASSERT_TRUE(now.days);
        ASSERT_TRUE(typed.days);
        EXPECT_EQ(now.days->days, typed.days->days);
        EXPECT_EQ(now.days->year, 2026);  // a correction keeps the year
        EXPECT_EQ(typed.days->year, 2027);

        // The card as it was, among the deleted.
        const std::vector<data::DeletedBatch> batches = Store()->DeletedBatches(
            std::chrono::local_days{std::chrono::year{2027} / 4 / 2} + std::chrono::hours{9}, 90);
        ASSERT_FALSE(batches.empty());
        EXPECT_EQ(batches.front().motivo, "corrigido");
        EXPECT_EQ(
            Store()->DeletedCardsOf(batches.front().lote, 0, 10),
            (std::vector<data::DeletedCard>{{batches.front().lote, corrected, "Noêmia", "Março"}}));
        EXPECT_EQ(Count("FICHA"), controle);
    }
    EXPECT_EQ(Count("FICHA_EXCLUIDA"), 3);
}

// Another copy deleted or corrected the card while it was being corrected: nothing is written,
// the operator is told, the list is read again and the correction stays pending until it is
// cancelled; the card stays as the other copy left it. A list gone stale before F2 opens
// nothing.
TEST_P(CardCorrectionWindow, ACorrectionIsRefusedWhenAnotherCopyDeletedOrCorrectedTheCard) {
    Start();
    const struct {
        const char* name;
        const char* otherCopy;
        int rowsAfter;
    } cases[] = {
        {"deleted", "DELETE FROM FICHA WHERE CONTROLE = 1", 1},
        {"corrected",
         "UPDATE FICHA SET NOME = 'Corrigido', T_EXTRA = '02:00:00' WHERE CONTROLE = 1", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        other->Exec("DELETE FROM FICHA");
        Finalize(QStringLiteral("Noêmia"), {kNight, kShort});  // number 1 again
        other->InsertCard(2, "Dois", "Março");  // the list, held, does not show it yet
        CorrectRow(0);
        ASSERT_TRUE(window->qryFicha.Pending());
        cardsteps::saveDay(*window, fakes.dialogs, kShortFixed, false);
        other->Exec(c.otherCopy);
        const std::int64_t kept = Count("FICHA_EXCLUIDA");
        fakes.dialogs.Clear();
        fakes.sound.played.clear();
        Click(ui().btnFinalC);
        EXPECT_EQ(fakes.dialogs.TakeTexts(),
                  QStringList{QStringLiteral(
                      "O cartão N.º 1 de Noêmia já não está gravado como estava quando a correção "
                      "começou: outra cópia do sistema o alterou ou excluiu. Nada foi gravado; a "
                      "lista foi atualizada.\rCancele os calculos e, se ainda for preciso, "
                      "corrija o cartão de novo.")});
        EXPECT_TRUE(fakes.sound.played.isEmpty());
        EXPECT_EQ(Grid()->rowCount(), c.rowsAfter);
        EXPECT_TRUE(window->qryFicha.Pending());
        EXPECT_EQ(Count("FICHA_EXCLUIDA"), kept);
        EXPECT_EQ(Count("FICHA"), c.rowsAfter);
        Click(ui().btnCancelC);
        EXPECT_EQ(Controls(), kNoCard);
        EXPECT_EQ(Count("FICHA"), c.rowsAfter);
        if (c.rowsAfter == 2) {
            EXPECT_EQ(other->Text("SELECT NOME FROM FICHA WHERE CONTROLE = 1"), "Corrigido");
        }
    }

    // The list shows a card another copy changed since: F2 opens nothing.
    other->Exec("DELETE FROM FICHA");
    Finalize(QStringLiteral("Noêmia"), {kNight});
    other->Exec("UPDATE FICHA SET T_EXTRA = '03:00:00' WHERE CONTROLE = 1");
    fakes.dialogs.Clear();
    CorrectRow(0);
    EXPECT_EQ(fakes.dialogs.TakeTexts(),
              QStringList{QStringLiteral(
                  "O cartão N.º 1 de Noêmia já não está gravado como aparece na lista: outra "
                  "cópia do sistema o alterou ou excluiu. A lista foi atualizada.")});
    EXPECT_FALSE(window->qryFicha.Pending());
    EXPECT_EQ(Grid()->index(0, 4).data().toString(), "03:00:00");
}

// A card stored without days, by an older copy or before a day was saved, cannot be corrected:
// the operator is told why. Nor can a list without cards.
TEST_P(CardCorrectionWindow, ACardWithoutItsDaysCannotBeCorrected) {
    Start();
    fakes.dialogs.Clear();
    CorrectRow(-1);
    EXPECT_EQ(fakes.dialogs.TakeTexts(),
              QStringList{QStringLiteral("Não há cartões gravados para corrigir.")});
    other->InsertCard(1, "Antigo", "Março");
    // A card finalized after a day was calculated, before its first save.
    cardsteps::openCard(*window, QStringLiteral("Sem dias"), 2);
    cardsteps::fillDay(*window, kFull);
    Click(ui().btnecalc);
    Click(ui().btnFinalC);
    ASSERT_EQ(Grid()->rowCount(), 2);
    for (int row : {0, 1}) {
        SCOPED_TRACE(row);
        CorrectRow(row);
        EXPECT_EQ(fakes.dialogs.TakeTexts(),
                  QStringList{
                      (row == 0 ? QStringLiteral("O cartão N.º 1 de Antigo")
                                : QStringLiteral("O cartão N.º 2")) +
                      QStringLiteral(" não pode ser corrigido: ele não tem os dias guardados (foi "
                                     "gravado sem dias salvos, ou por uma versão anterior do "
                                     "sistema). Para mudá-lo, exclua-o e calcule-o de novo.")});
        EXPECT_FALSE(window->qryFicha.Pending());
        EXPECT_EQ(Controls(), kNoCard);
    }
}

// A correction is a pending card: no other card (new or corrected) opens meanwhile, "&Zerar
// Funcionários" and "&Sair" refuse; cancelled, the stored card is as it was and nothing was kept
// among the deleted.
TEST_P(CardCorrectionWindow, ACorrectionIsAPendingCardAndCancelledLeavesTheCardAsItWas) {
    Start();
    Finalize(QStringLiteral("Noêmia"), {kNight, kShort, kFull});
    const data::StoredCard before = *Stored(1);
    Click(ui().btnCalcF);
    fakes.dialogs.Clear();
    CorrectRow(0);
    EXPECT_EQ(fakes.dialogs.TakeTexts(), QStringList{kFinalizeFirst});
    EXPECT_EQ(window->qryFicha.FieldByName("CONTROLE").AsInteger(), 2);  // still the new card
    Click(ui().btnCancelC);

    CorrectRow(0);
    ASSERT_TRUE(window->qryFicha.Pending());
    cardsteps::saveDay(*window, fakes.dialogs, kShortFixed, false);
    fakes.dialogs.Clear();
    CorrectRow(0);
    EXPECT_EQ(fakes.dialogs.TakeTexts(), QStringList{kFinalizeFirst});
    fakes.dialogs.AnswerNext(true);
    Click(ui().btnzerar);
    EXPECT_EQ(fakes.dialogs.TakeTexts().last(), kFinalizeFirst);
    EXPECT_EQ(Count("FICHA"), 1);
    Click(ui().btnsair);
    EXPECT_TRUE(fakes.dialogs.TakeTexts().last().startsWith("Código do Erro: CL654S"));
    EXPECT_TRUE(window->isVisible());
    // Nor is the card being corrected deleted meanwhile.
    fakes.dialogs.Clear();
    SelectRow(0);
    fakes.dialogs.AnswerNext(true);
    Click(ui().btnexcluir);
    EXPECT_EQ(fakes.dialogs.TakeTexts(),
              QStringList{QStringLiteral("O cartão N.º 1 de Noêmia está em correção: finalize ou "
                                         "cancele os calculos primeiro.")});
    EXPECT_EQ(Count("FICHA"), 1);
    fakes.dialogs.answers.clear();

    Click(ui().btnCancelC);
    EXPECT_EQ(Controls(), kNoCard);
    EXPECT_FALSE(TakeOut()->isVisible());
    EXPECT_EQ(Stored(1)->row, before.row);
    EXPECT_EQ(Stored(1)->days, before.days);
    EXPECT_EQ(Count("EXCLUSAO"), 0);
    EXPECT_TRUE(fakes.dialogs.shown.empty()) << fakes.dialogs.TakeTexts().join("|").toStdString();
}

// A day saved under a wrong number is taken out, asked first: the card then sums as the card
// typed without it. A day the card does not hold is not taken out.
TEST_P(CardCorrectionWindow, ADaySavedUnderAWrongNumberIsTakenOut) {
    Start();
    Finalize(QStringLiteral("Noêmia"), {kNight, kShort, kFull});
    CorrectRow(0);
    Click(ui().btnCalcD);
    cardsteps::typeInto(ui().edtdia, QStringLiteral("5"));
    fakes.dialogs.Clear();
    Click(TakeOut());  // answered No
    ASSERT_EQ(fakes.dialogs.shown.size(), 1u);
    EXPECT_EQ(fakes.dialogs.shown[0].kind, Box::Question);
    EXPECT_EQ(fakes.dialogs.shown[0].title, "Confirme");
    EXPECT_EQ(fakes.dialogs.shown[0].text, "Deseja retirar o dia 5 deste cartão?");
    EXPECT_EQ(window->State().savedDays.size(), 3u);
    EXPECT_EQ(Focus(), ui().edtdia);

    fakes.dialogs.Clear();
    fakes.dialogs.AnswerNext(true);
    Click(TakeOut());
    EXPECT_EQ(fakes.dialogs.shown.size(), 1u);
    EXPECT_EQ(window->State().savedDays.size(), 2u);
    EXPECT_TRUE(window->qryFicha.FieldByName("DIA5").IsNull());
    EXPECT_TRUE(window->qryFicha.FieldByName("H_EXTRA5").IsNull());
    EXPECT_EQ(window->State().diasMenorH[5], 0);
    EXPECT_EQ(Controls(), kSaved);
    EXPECT_EQ(Focus(), ui().btnCalcD);

    Click(ui().btnCalcD);  // day 6, held: its times
    EXPECT_EQ(Times(), QStringList({"08:00", "08:00", "12:00", "13:00", "17:00"}));
    fakes.dialogs.Clear();
    cardsteps::typeInto(ui().edtdia, QStringLiteral("9"));
    Click(TakeOut());
    EXPECT_EQ(fakes.dialogs.TakeTexts(),
              QStringList{QStringLiteral("O dia 9 não está salvo neste cartão: não há o que "
                                         "retirar.")});
    Click(ui().btnFinalC);
    Finalize(QStringLiteral("Noêmia"), {kNight, kFull});
    EXPECT_EQ(Stored(1)->row, Stored(2)->row);
    EXPECT_EQ(Stored(1)->days->days, Stored(2)->days->days);
}

// The draft of a correction: after the program ended with it pending, the next start offers it
// as a correction and finalizing it replaces the card under its number; a correction stored
// just before the program ended leaves a draft that goes without a question.
TEST_P(CardCorrectionWindow, ACorrectionsDraftComesBackAsACorrectionAndNeverStoresASecondCard) {
    Start();
    Finalize(QStringLiteral("Noêmia"), {kNight, kShort, kFull});
    CorrectRow(0);
    cardsteps::saveDay(*window, fakes.dialogs, kShortFixed, false);
    CloseWindow();

    fakes.dialogs.Clear();
    fakes.dialogs.AnswerNext(true);
    Start();
    ASSERT_GE(fakes.dialogs.shown.size(), 1u);
    EXPECT_EQ(fakes.dialogs.shown[0].title, "Cartão não finalizado");
    EXPECT_EQ(fakes.dialogs.shown[0].text,
              "Foi encontrada uma correção não finalizada do cartão N.º 1 de Noêmia, Março, com "
              "3 dias salvos.\rDeseja continuar essa correção?");
    ASSERT_TRUE(window->qryFicha.Pending());
    EXPECT_TRUE(TakeOut()->isVisible());
    EXPECT_EQ(Controls(), kSaved);
    const fs::path draftFolder = folder->DataHome() / "dalvek" / "rascunhos";
    fs::path draft;
    for (const auto& e : fs::directory_iterator(draftFolder)) {
        if (e.path().extension() == ".txt") {
            draft = e.path();
        }
    }
    ASSERT_FALSE(draft.empty());
    const fs::path copy = folder->Root() / "rascunho-guardado.txt";
    fs::copy_file(draft, copy);
    fakes.dialogs.Clear();
    Click(ui().btnFinalC);
    EXPECT_TRUE(fakes.dialogs.shown.empty()) << fakes.dialogs.TakeTexts().join("|").toStdString();
    EXPECT_EQ(Count("FICHA"), 1);
    const data::StoredCard corrected = *Stored(1);
    EXPECT_EQ(corrected.days->days.size(), 3u);
    EXPECT_EQ(corrected.days->days[1].s2p, calc::TimeValue::FromHMS(18, 10));

    // Killed between the correction's commit and the draft's removal: the draft is put back.
    CloseWindow();
    fs::copy_file(copy, draft);
    fakes.dialogs.Clear();
    Start();
    EXPECT_TRUE(fakes.dialogs.shown.empty()) << fakes.dialogs.TakeTexts().join("|").toStdString();
    EXPECT_FALSE(window->qryFicha.Pending());
    EXPECT_FALSE(fs::exists(draft));
    EXPECT_EQ(Count("FICHA"), 1);
    EXPECT_EQ(Stored(1)->row, corrected.row);
}

INSTANTIATE_TEST_SUITE_P(BothEngines, CardCorrectionWindow,
                         ::testing::Values(Engine::Sqlite, Engine::Server),
                         [](const auto& info) { return testsupport::engineName(info.param); });

}  // namespace
