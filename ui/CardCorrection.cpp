// Correcting a stored card: "Corrigir cartão..." in the card list's menu (F2 on the list) opens
// the current card as the pending card, its days back in the working state as after saving the
// last of them, so that the operator calculates and saves a day again (replacing it), adds a
// missing one or takes out one saved under a wrong number, and may change the name and month.
// "&Finalizar Calculos" then replaces the stored card, only while it is still stored as it was
// opened, and keeps the card as it was among the deleted cards; "&Cancelar Calculos" leaves it
// as it was. The correction is a pending card like any other for the exit rule, for "&Zerar
// Funcionários" and for its draft.
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <algorithm>

#include "calc/CardSums.h"
#include "calc/MonthName.h"
#include "calc/TimeText.h"
#include "data/OperatorMessage.h"
#include "data/cards/CardStore.h"
#include "ui/QueryCards.h"
#include "ui/Uprincipal.h"
#include "ui_Uprincipal.h"
#include "widgets/BusyCursor.h"
#include "widgets/Icons.h"
#include "widgets/TimeEdit.h"

namespace {

std::string dayColumn(const char* prefix, int day) {
    return prefix + std::to_string(day);
}

QString hhmm(calc::TimeValue t) {
    return QString::fromStdString(calc::formatHHMM(t));
}

const calc::StoredDay* savedDay(const calc::CalcState& state, int day) {
    const auto it = std::find_if(state.savedDays.begin(), state.savedDays.end(),
                                 [day](const calc::StoredDay& d) { return d.day == day; });
    return it == state.savedDays.end() ? nullptr : &*it;
}

// Where "&Efetuar Calculos" stands alone, and where it leaves room for "Re&tirar Dia".
const QRect kCalculateAlone(10, 134, 606, 28);
const QRect kCalculateBeside(10, 134, 466, 28);
const QRect kTakeOut(482, 134, 134, 28);

}  // namespace

void Tfrmprincipal::setupCardCorrection(QMenu* menu) {
    QAction* correct = menu->addAction(QStringLiteral("Corrigir cartão..."));
    correct->setObjectName(QStringLiteral("actCorrigir"));
    correct->setShortcut(QKeySequence(Qt::Key_F2));
    correct->setShortcutContext(Qt::WidgetShortcut);
    ui->DBGrid1->addAction(correct);  // F2 on the list, as the menu shows
    connect(correct, &QAction::triggered, &wiring_, [this] { Guarded([this] { correctCard(); }); });

    btnRetirarD = new QPushButton(QStringLiteral("Re&tirar Dia"), ui->pndados);
    btnRetirarD->setObjectName(QStringLiteral("btnRetirarD"));
    btnRetirarD->setToolTip(QStringLiteral("Retirar Dia"));
    btnRetirarD->setStatusTip(
        QStringLiteral("Retirar do cartão o dia mostrado em \"Dia a ser "
                       "calculado\", salvo com o número errado"));
    btnRetirarD->setIcon(icons::icon(icons::Delete));
    btnRetirarD->setCursor(Qt::PointingHandCursor);
    btnRetirarD->setFocusPolicy(Qt::StrongFocus);
    btnRetirarD->setGeometry(kTakeOut);
    btnRetirarD->hide();
    QWidget::setTabOrder(ui->btnecalc, btnRetirarD);
    wire(btnRetirarD, &Tfrmprincipal::btnRetirarDClick);

    // Typed, by the arrows or by "Calcular Novo &Dia": a day the correction holds shows its
    // daily hours and times.
    connect(ui->edtdia->findChild<QLineEdit*>(), &QLineEdit::textChanged, &wiring_,
            [this] { Guarded([this] { edtdiaChange(); }); });
}

// "N.º 3 de Maria", as the messages name a card.
QString Tfrmprincipal::cardNamed(std::int64_t controle, const QString& nome) const {
    QString which = QStringLiteral("O cartão N.º %1").arg(controle);
    if (!nome.isEmpty()) {
        which += QStringLiteral(" de ") + nome;
    }
    return which;
}

// The card the list shows as current, read afresh with its days, opened for correction. A card
// pending (a new one, or another correction) must be finalized or cancelled first.
void Tfrmprincipal::correctCard() {
    if (qryFicha.Pending()) {
        platform_.dialogs.ShowMessage(QStringLiteral("Finalize os calculos primeiro."));
        // A disabled button cannot take the focus; the focus then stays where it is.
        ui->btnFinalC->setFocus();
        return;
    }
    const std::optional<data::ListedCard> listed = currentListedCard();
    if (!listed) {
        platform_.dialogs.ShowMessage(QStringLiteral("Não há cartões gravados para corrigir."));
        return;
    }
    const QString which = cardNamed(
        listed->controle, QString::fromStdString(qryFicha2.FieldByName("NOME").AsString()));
    std::optional<data::StoredCard> card;
    {
        BusyCursor cursor;
        try {
            card = cards().CardAsListed(*listed);
        } catch (const std::exception& e) {
            cursor.Restore();
            platform_.dialogs.ShowMessage(
                QStringLiteral("Não foi possível abrir o cartão para correção.\r") +
                QString::fromStdString(data::operatorMessage(e)));
            return;
        }
    }
    if (!card) {
        readCardListAgain();
        platform_.dialogs.ShowMessage(
            which + QStringLiteral(" já não está gravado como aparece na lista: outra cópia do "
                                   "sistema o alterou ou excluiu. A lista foi atualizada."));
        return;
    }
    if (!card->days || card->days->days.empty()) {
        platform_.dialogs.ShowMessage(
            which + QStringLiteral(" não pode ser corrigido: ele não tem os dias guardados (foi "
                                   "gravado sem dias salvos, ou por uma versão anterior do "
                                   "sistema). Para mudá-lo, exclua-o e calcule-o de novo."));
        return;
    }
    openCorrection(*card, *listed);
}

// The card pending under its own number, as after "&Salvar Calculos" of its highest-numbered
// day: its saved days in the row and the working state, that day's inputs and results in the
// fields, and the buttons of a saved day.
void Tfrmprincipal::openCorrection(const data::StoredCard& card, const data::ListedCard& listed) {
    const std::vector<calc::StoredDay>& days = card.days->days;
    const calc::StoredDay& last = days.back();
    try {
        CalcState.ResetCardTotals();
        CalcState.ResetDayValues();
        qryFicha.Insert();
        qryFicha.FieldByName("CONTROLE").SetAsInteger(card.controle);
        qryFicha.FieldByName("NOME").SetAsString(card.row.NOME.value_or(""));
        qryFicha.FieldByName("MES").SetAsString(card.row.MES.value_or(""));
        // The row's own day values, to the second, as the saves wrote them.
        for (const calc::StoredDay& day : days) {
            const auto d = static_cast<std::size_t>(day.day - 1);
            qryFicha.FieldByName(dayColumn("DIA", day.day)).SetAsInteger(day.day);
            qryFicha.FieldByName(dayColumn("H_EXTRA", day.day))
                .SetAsTime(card.row.H_EXTRA[d].value_or(day.extra));
            qryFicha.FieldByName(dayColumn("H_NOTURNA", day.day))
                .SetAsTime(card.row.H_NOTURNA[d].value_or(day.noturna));
        }
    } catch (const std::exception& e) {
        if (qryFicha.Pending()) {
            qryFicha.Cancel();
        }
        CalcState.ResetCardTotals();
        platform_.dialogs.ShowMessage(
            QStringLiteral("Não foi possível abrir o cartão para correção.\r") +
            QString::fromStdString(data::operatorMessage(e)));
        return;
    }
    calc::fileStoredDays(CalcState, days);
    CalcState.dia = static_cast<std::uint8_t>(last.day);
    CalcState.hdiaria = last.diaria;
    CalcState.htrab = last.trab;
    CalcState.hnoturna = last.noturna;
    CalcState.hextra = last.extra;
    const calc::HoursMinutes extra = calc::splitDayValue(last.extra);
    const calc::HoursMinutes noturna = calc::splitDayValue(last.noturna);
    const calc::HoursMinutes menor = calc::splitDayValue(last.menor);
    const calc::HoursMinutes trab = calc::splitDayValue(last.trab);
    CalcState.extraH = extra.hours;
    CalcState.extraM = extra.minutes;
    CalcState.noturnaH = noturna.hours;
    CalcState.noturnaM = noturna.minutes;
    CalcState.menorH = menor.hours;
    CalcState.menorM = menor.minutes;
    CalcState.trabH = trab.hours;
    CalcState.trabM = trab.minutes;
    correction_ = Correction{listed, card.days->year, card.days->cpfPis};

    const QString nome = QString::fromStdString(card.row.NOME.value_or(""));
    const QString mes = QString::fromStdString(card.row.MES.value_or(""));
    ui->edtnomefunc->setText(nome);
    if (const int month = ui->cbxmes->findText(mes); month >= 0) {
        ui->cbxmes->setCurrentIndex(month);
    } else {
        ui->cbxmes->setEditText(mes);
    }
    ui->edtdia->SetValue(last.day);
    for (const auto& [field, value] : std::initializer_list<std::pair<TimeEdit*, calc::TimeValue>>{
             {ui->edtdiaria, last.diaria},
             {ui->edte1p, last.e1p},
             {ui->edts1p, last.s1p},
             {ui->edte2p, last.e2p},
             {ui->edts2p, last.s2p},
             {ui->edthtrab, last.trab},
             {ui->edtnoturna, last.noturna},
             {ui->edtextra, last.extra},
             {ui->edthmenor, last.menor}}) {
        field->setText(hhmm(value));
    }
    showCorrection(true);
    enableControls({ui->pndados, ui->Panel7, ui->gpbresultado, ui->btnCalcF, ui->btnSalvC}, false);
    enableControls({ui->btnecalc, ui->btnCalcD, ui->btnCancelC, ui->btnFinalC}, true);
    ui->btnCalcD->setFocus();
    ShowStatusMessage(cardNamed(card.controle, nome) +
                      QStringLiteral(" em correção: corrija, acrescente ou retire dias e "
                                     "finalize, ou cancele para deixá-lo como está."));
}

// In a correction, "Re&tirar Dia" stands beside "&Efetuar Calculos"; otherwise the page is as
// it always was.
void Tfrmprincipal::showCorrection(bool shown) {
    ui->btnecalc->setGeometry(shown ? kCalculateBeside : kCalculateAlone);
    btnRetirarD->setVisible(shown);
    if (!shown) {
        correction_.reset();
    }
}

// A day the correction holds, in the day field: its daily hours and times, as it was saved.
void Tfrmprincipal::edtdiaChange() {
    if (!correction_ || ui->edtdia->Text().trimmed().isEmpty()) {
        return;
    }
    const int d = ui->edtdia->Value();
    const calc::StoredDay* day = d >= 1 && d <= 31 ? savedDay(CalcState, d) : nullptr;
    if (day == nullptr) {
        return;  // a day to add: the fields keep their texts
    }
    for (const auto& [field, value] :
         std::initializer_list<std::pair<TimeEdit*, calc::TimeValue>>{{ui->edtdiaria, day->diaria},
                                                                      {ui->edte1p, day->e1p},
                                                                      {ui->edts1p, day->s1p},
                                                                      {ui->edte2p, day->e2p},
                                                                      {ui->edts2p, day->s2p}}) {
        field->setText(hhmm(value));
    }
}

// The day in the day field leaves the card, after a question: its entries of the per-day
// arrays and its columns of the row. The page is then as after a save.
void Tfrmprincipal::btnRetirarDClick() {
    if (ui->edtdia->Text().trimmed().isEmpty()) {
        platform_.dialogs.ShowMessage(QStringLiteral("O dia deve ser selecionado."));
        focusDay();
        return;
    }
    const int d = ui->edtdia->Value();
    if (d < 1 || d > 31 || savedDay(CalcState, d) == nullptr) {
        platform_.dialogs.ShowMessage(
            QStringLiteral("O dia %1 não está salvo neste cartão: não há o que retirar.").arg(d));
        focusDay();
        return;
    }
    if (!platform_.dialogs.Ask(QStringLiteral("Deseja retirar o dia %1 deste cartão?").arg(d),
                               QStringLiteral("Confirme"))) {
        focusDay();
        return;
    }
    try {
        calc::takeOutDay(CalcState, d);
        for (const char* column : {"DIA", "H_EXTRA", "H_NOTURNA"}) {
            qryFicha.FieldByName(dayColumn(column, d)).Clear();
        }
        CalcState.dia = static_cast<std::uint8_t>(d);
        enableControls({ui->pndados, ui->Panel7, ui->btnCalcF, ui->btnSalvC}, false);
        enableControls({ui->btnCancelC, ui->btnFinalC, ui->btnCalcD}, true);
        ui->btnCalcD->setFocus();
    } catch (const std::exception& e) {
        platform_.dialogs.ShowMessage(
            QStringLiteral("Não foi possível retirar o dia %1.\r").arg(d) +
            QString::fromStdString(data::operatorMessage(e)));
        return;
    }
    saveDraft();
}

// What the corrected card keeps beside its row: its saved days, with the year and employee of
// the card it corrects (a card without a year takes its month's, as a new card does).
calc::CardDays Tfrmprincipal::correctionDays() const {
    calc::CardDays days;
    days.year = correction_->year;
    if (!days.year) {
        const std::chrono::year_month_day today{std::chrono::floor<std::chrono::days>(localNow())};
        days.year = calc::cardYearOfMonthText(qryFicha.FieldByName("MES").AsString(), today);
    }
    days.cpfPis = correction_->cpfPis;
    days.days = CalcState.savedDays;
    return days;
}

// "&Finalizar Calculos" of a correction: the totals and day numbers as for a new card, the
// name and month as the fields show them, then the stored card replaced in one transaction.
// A card another copy deleted or corrected meanwhile is left as it is: nothing is written, the
// correction stays pending to be cancelled, and the list is read again.
void Tfrmprincipal::finalizeCorrection() {
    const QString nome = ui->edtnomefunc->text();
    if (nome.isEmpty()) {
        platform_.dialogs.ShowMessage(
            QStringLiteral("O campo \"Nome do Funcionário\" não pode ficar vazio."));
        if (ui->edtnomefunc->isEnabled()) {
            ui->edtnomefunc->setFocus();
        }
        return;
    }
    bool stored = false;
    try {
        data::Field nomeField = qryFicha.FieldByName("NOME");
        data::Field mesField = qryFicha.FieldByName("MES");
        const std::string before = nomeField.AsString() + '\n' + mesField.AsString();
        nomeField.SetAsString(nome.toStdString());
        mesField.SetAsString(ui->cbxmes->currentText().toStdString());
        if (nomeField.AsString() + '\n' + mesField.AsString() != before) {
            saveDraft();  // the draft names the card as it is about to be stored
        }
        calc::sumCardTotals(CalcState);
        const calc::CardTotalTexts totals = calc::cardTotalTexts(CalcState);
        qryFicha.FieldByName("T_EXTRA").SetAsString(totals.extra);
        qryFicha.FieldByName("T_HNOTURNA").SetAsString(totals.noturna);
        qryFicha.FieldByName("T_HDIURNA").SetAsString(totals.trab);
        qryFicha.FieldByName("H_MENOR").SetAsString(totals.menor);
        for (int d = 1; d <= 31; ++d) {
            qryFicha.FieldByName(dayColumn("DIA", d)).SetAsInteger(d);
        }
        const data::CorrectedCard corrected{correction_->opened, QueryCards(qryFicha).Current(),
                                            correctionDays()};
        stored = cards().StoreCorrected(corrected, localNow());
    } catch (const std::exception& e) {
        showPostErrorMessage();
        explainUnwritableFiles();
        platform_.sound.Play(QStringLiteral("Explosao.wav"));
        reportFailure("CL006F", QStringLiteral("Erro ao finalizar calculos."), e);
        return;
    }
    const std::int64_t controle = correction_->opened.controle;
    if (!stored) {
        readCardListAgain();
        platform_.dialogs.ShowMessage(
            cardNamed(controle, nome) +
            QStringLiteral(" já não está gravado como estava quando a correção começou: outra "
                           "cópia do sistema o alterou ou excluiu. Nada foi gravado; a lista foi "
                           "atualizada.\rCancele os calculos e, se ainda for preciso, corrija o "
                           "cartão de novo."));
        return;
    }
    try {
        discardDraft();
        CalcState.ResetCardTotals();
        qryFicha.Cancel();
        showCorrection(false);
        qryFicha.Close();
        qryFicha.Open();
        qryFicha2.Close();
        qryFicha2.Open();
        moveCardListTo(controle);
        pageAfterCardStored();
    } catch (const std::exception& e) {
        platform_.sound.Play(QStringLiteral("Explosao.wav"));
        reportFailure("CL007F", QStringLiteral("Erro ao redefinir novos calculos ."), e);
    }
}
