// The calculation page: the day calculation and the life of one card, from opening it to
// finalizing or cancelling it.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStringListModel>
#include <QTimer>
#include <algorithm>
#include <optional>

#include "ui/Uprincipal.h"
#include "data/OperatorMessage.h"
#include "data/cards/CardStore.h"
#include "data/cards/EmployeeRegister.h"
#include "calc/CardSums.h"
#include "calc/DayCalculation.h"
#include "calc/MonthName.h"
#include "calc/TimeText.h"
#include "ui/QueryGridLink.h"
#include "ui_Uprincipal.h"
#include "widgets/Looks.h"
#include "widgets/PlainTextValidator.h"
#include "widgets/TimeEdit.h"

namespace {

std::string dayColumn(const char* prefix, int day) { return prefix + std::to_string(day); }

}  // namespace

void Tfrmprincipal::setupCalculationPage() {
    wire(ui->btnecalc, &Tfrmprincipal::btnecalcClick);
    wire(ui->btnCalcF, &Tfrmprincipal::btnCalcFClick);
    wire(ui->btnSalvC, &Tfrmprincipal::btnSalvCClick);
    wire(ui->btnCalcD, &Tfrmprincipal::btnCalcDClick);
    wire(ui->btnFinalC, &Tfrmprincipal::btnFinalCClick);
    wire(ui->btnCancelC, &Tfrmprincipal::btnCancelCClick);

    // The day field takes no typed character but digits (editing keys, arrows and shortcuts
    // work; a paste keeps its digits), and a click into its text wraps the day round.
    for (QObject* day :
         std::initializer_list<QObject*>{ui->edtdia, ui->edtdia->findChild<QLineEdit*>()}) {
        filter(day, {QEvent::KeyPress}, [this](QEvent* e) { return edtdiaKeyPress(e); });
    }
    connect(ui->edtdia, &DaySpinEdit::clicked, &wiring_,
            [this] { Guarded([this] { edtdiaClick(); }); });
    // The calculate button follows the pointer without a button pressed.
    ui->btnecalc->setMouseTracking(true);
    filter(ui->btnecalc, {QEvent::MouseMove, QEvent::MouseButtonRelease}, [this](QEvent* e) {
        e->type() == QEvent::MouseMove ? btnecalcMouseMove() : btnecalcMouseUp();
        return false;
    });
    // The result fields pass the focus on to the calculate button.
    filter(ui->edtextra, {QEvent::FocusIn}, [this](QEvent*) {
        edtextraEnter();
        return false;
    });
    for (QWidget* result : {ui->edtnoturna, ui->edthtrab}) {
        filter(result, {QEvent::FocusIn}, [this](QEvent*) {
            edtnoturnaEnter();
            return false;
        });
    }
    filter(ui->cbxmes, {QEvent::FocusIn}, [this](QEvent* e) {
        // Entering the box, not getting the focus back from its own list or from another window.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(e)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) {
            cbxmesEnter();
        }
        return false;
    });
    // The month is typed or picked. The open list would take the keys typed for a search of its
    // own and pick the month they begin: they go to the box's text instead, and the list then
    // has no current month, so Enter keeps the text typed. The arrows, Enter and the mouse pick
    // from the list. Nothing completes the text typed: it is stored as typed.
    ui->cbxmes->setCompleter(nullptr);
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::ShortcutOverride}) {
        filter(ui->cbxmes->view(), {type}, [this](QEvent* e) { return cbxmesListKey(e); });
    }
    // The register's names are offered as the name is typed; any other name is taken as typed.
    // With the list open, Enter takes the highlighted name and moves on (the frame's Enter rule)
    // and Esc closes the list.
    auto* names = new QCompleter(new QStringListModel(ui->edtnomefunc), ui->edtnomefunc);
    names->setObjectName(QStringLiteral("edtnomefuncNomes"));
    names->setCaseSensitivity(Qt::CaseInsensitive);
    names->setCompletionMode(QCompleter::PopupCompletion);
    names->popup()->setObjectName(QStringLiteral("edtnomefuncLista"));
    ui->edtnomefunc->setCompleter(names);
    filter(ui->edtnomefunc, {QEvent::FocusIn}, [this](QEvent*) {
        refreshNameCompleter();
        return false;
    });
    // The name and month fields keep pasted control characters out of the tables.
    auto* plainText = new PlainTextValidator(ui->tbsCalculo);
    ui->edtnomefunc->setValidator(plainText);
    ui->cbxmes->setValidator(plainText);

    // Back on the page, a pending card goes on from the control last focused.
    connect(qApp, &QApplication::focusChanged, &wiring_, [this](QWidget*, QWidget* now) {
        if (now != nullptr && ui->tbsCalculo->isAncestorOf(now)) {
            calcFocus_ = now;
        }
    });
    qryFicha.OnPostError = [this](const data::EngineError& e) { qryFichaPostError(e); };
}

void Tfrmprincipal::tbsCalculoShow() {
    if (!devicesStarted_) {
        platform_.devices.WaitUntilReady();
        startDevices();
    }
    try {
        ui->ComboBox1->setCurrentIndex(0);
        applyTopButtons(true, false, true);
        if (qryFicha.Pending()) {
            // Back on the page with a card pending: the card goes on where it was left, with
            // the same controls usable and the same day values.
            qryFicha.Open();
            qryInfo.Open();
            qryFicha2.Open();
            dsFicha2->Model().SetFirstColumnBlack();
            resumeCardFocus();
            return;
        }
        CalcState.ResetDayValues();
        qryFicha.Open();
        qryInfo.Open();
        qryFicha2.Open();
        enableControls({ui->pndados, ui->btnCalcD, ui->btnSalvC, ui->btnCancelC, ui->btnFinalC, ui->btnecalc}, false);
        dsFicha2->Model().SetFirstColumnBlack();
        ui->btnCalcF->setFocus();
    } catch (const std::exception& e) {
        reportFailure("CL666AC", QStringLiteral("Erro ao abrir tela de \"Calculo do Cartão\"."), e);
        showPage(ui->tbsinfo);
    }
}

void Tfrmprincipal::resumeCardFocus() {
    if (calcFocus_ && calcFocus_->isEnabled() && ui->tbsCalculo->isAncestorOf(calcFocus_)) {
        calcFocus_ == ui->edtdia ? focusDay() : calcFocus_->setFocus();
        return;
    }
    for (QWidget* w : std::initializer_list<QWidget*>{ui->btnSalvC, ui->btnCalcD, ui->btnecalc,
                                                      ui->btnFinalC, ui->btnCancelC}) {
        if (w->isEnabled()) {
            w->setFocus();
            return;
        }
    }
}

void Tfrmprincipal::cbxmesEnter() {
    // Dropped once the focus change is over, so that the list opens over a settled window. The
    // month shown is selected, as a time field's text is, so that a month typed replaces it.
    QTimer::singleShot(0, ui->cbxmes, [this] {
        if (ui->cbxmes->hasFocus()) {
            ui->cbxmes->showPopup();
            ui->cbxmes->lineEdit()->selectAll();
        }
    });
}

bool Tfrmprincipal::cbxmesListKey(QEvent* event) {
    auto* key = static_cast<QKeyEvent*>(event);
    QAbstractItemView* list = ui->cbxmes->view();
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        if (list->currentIndex().isValid()) {
            return false;  // picks the month
        }
        if (event->type() == QEvent::KeyPress) {
            ui->cbxmes->hidePopup();  // keeps the text typed
        }
        event->accept();
        return true;
    }
    const bool edits = key->matches(QKeySequence::Paste) || key->matches(QKeySequence::Cut) ||
                       key->matches(QKeySequence::Copy) || key->matches(QKeySequence::Undo) ||
                       key->matches(QKeySequence::Redo) || key->matches(QKeySequence::SelectAll);
    const bool moves = key->key() == Qt::Key_Left || key->key() == Qt::Key_Right ||
                       key->key() == Qt::Key_Home || key->key() == Qt::Key_End;
    const bool types = !key->text().isEmpty() && key->text().front().isPrint() &&
                       !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (!edits && !moves && !types && key->key() != Qt::Key_Backspace &&
        key->key() != Qt::Key_Delete) {
        return false;  // arrows up and down, Escape, Tab: the list's
    }
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();  // the text's, before any shortcut of the window
        return true;
    }
    QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text(), key->isAutoRepeat(),
                   key->count());
    QCoreApplication::sendEvent(ui->cbxmes->lineEdit(), &copy);
    if (types || key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete || edits) {
        list->setCurrentIndex(QModelIndex());
        list->clearSelection();
    }
    return true;
}

void Tfrmprincipal::btnCalcFClick() {
    try {
        ui->pndados->setEnabled(true);
        ui->Panel7->setEnabled(true);
        ui->edtnomefunc->clear();
        ui->edtdia->SetValue(1);
        for (QLineEdit* e : {ui->edtdiaria, ui->edte1p, ui->edte2p, ui->edts1p, ui->edts2p}) {
            e->clear();
        }
        CalcState.ResetCardTotals();
        CalcState.ResetDayValues();
        qryFicha.Insert();
        qryFicha.FieldByName("CONTROLE").SetAsInteger(nextCardNumber());
        qryFicha2.Last();
        ui->btnCancelC->setEnabled(true);
        ui->btnecalc->setEnabled(true);
        enableControls({ui->btnCalcF, ui->btnSalvC, ui->btnFinalC, ui->btnCalcD}, false);
        ui->cbxmes->setCurrentIndex(0);
        ui->edtnomefunc->setFocus();
        ui->gpbresultado->setEnabled(false);
    } catch (const std::exception& e) {
        // A card that could not be opened whole must not stay pending: no button could then
        // finalize or cancel it, and leaving the program would be refused for good.
        if (qryFicha.State() == data::DataSetState::Insert) {
            qryFicha.Cancel();
        }
        enableControls({ui->pndados, ui->btnecalc, ui->btnCancelC}, false);
        ui->btnCalcF->setEnabled(true);
        reportFailure("CL003F", QStringLiteral("Erro ao tentar criar um novo funcionário."), e);
        ui->btnCalcF->setFocus();
    }
}

void Tfrmprincipal::btnCalcDClick() {
    try {
        enableControls({ui->pndados, ui->btnCancelC, ui->btnFinalC, ui->btnecalc}, true);
        if (correction_) {
            ui->Panel7->setEnabled(true);  // a correction may change the name and month too
        }
        ui->btnCalcF->setEnabled(false);
        ui->btnCalcD->setEnabled(false);
        CalcState.ResetDayValues();
        ui->edtdia->SetValue(CalcState.dia + 1);
        ui->gpbresultado->setEnabled(false);
        focusDay();
    } catch (const std::exception& e) {
        reportFailure("CL004F", QStringLiteral("Erro ao tentar calcular novo dia."), e);
    }
}

void Tfrmprincipal::btnCancelCClick() {
    try {
        CalcState.ResetCardTotals();
        CalcState.ResetDayValues();
        ui->edtnomefunc->clear();
        ui->edtdia->SetValue(1);
        for (QLineEdit* e : {ui->edtdiaria, ui->edte1p, ui->edte2p, ui->edts1p, ui->edts2p,
                             ui->edtextra, ui->edtnoturna, ui->edthtrab, ui->edthmenor}) {
            e->setText(QStringLiteral("00:00"));
        }
        qryFicha.Cancel();
        discardDraft();
        showCorrection(false);  // a stored card corrected stays as it was
        ui->pndados->setEnabled(false);
        ui->btnCalcF->setEnabled(true);
        enableControls({ui->btnSalvC, ui->btnCancelC, ui->btnFinalC, ui->btnCalcD}, false);
        ui->btnCalcF->setFocus();
    } catch (const std::exception& e) {
        reportFailure("CL005F", QStringLiteral("Erro ao cancelar calculos."), e);
    }
}

void Tfrmprincipal::btnecalcClick() {
    auto refuse = [this](const QString& message, QWidget* field) {
        platform_.dialogs.ShowMessage(message);
        field == ui->edtdia ? focusDay() : field->setFocus();
    };
    if (ui->edtnomefunc->text().isEmpty()) {
        return refuse(QStringLiteral("O campo \"Nome do Funcionário\" não pode ficar vazio."),
                      ui->edtnomefunc);
    }
    if (ui->edtdia->Text().isEmpty()) {
        return refuse(QStringLiteral("O dia deve ser selecionado."), ui->edtdia);
    }
    const int day = ui->edtdia->Value();
    if (day < 1 || day > 31) {
        return refuse(QStringLiteral("Dia Inválido!"), ui->edtdia);
    }
    CalcState.dia = static_cast<std::uint8_t>(day);

    // Every text is checked before any is converted: entries before exits.
    std::optional<calc::TimeValue> times[5];
    TimeEdit* fields[5] = {ui->edtdiaria, ui->edte1p, ui->edte2p, ui->edts1p, ui->edts2p};
    for (int i = 0; i < 5; ++i) {
        times[i] = calc::parseTimeText(fields[i]->MaskedText().toStdString());
        if (!times[i]) {
            return refuse(QStringLiteral("Hora Inválida!"), fields[i]);
        }
    }

    ui->gpbresultado->setEnabled(true);
    ui->btnSalvC->setEnabled(true);
    ui->btnFinalC->setEnabled(true);
    const bool completed =
        calc::CalculateDay(CalcState, *times[0], *times[1], *times[3], *times[2], *times[4], [this] {
            return platform_.dialogs.Ask(
                QStringLiteral("Horas trabalhadas menor que horas diárias.Continuar..."),
                QStringLiteral("Atenção.."));
        });
    if (!completed) {
        ui->edte1p->setFocus();
        return;
    }
    ui->edthmenor->setText(QString::fromStdString(calc::formatHHMM(CalcState.hmenor)));
    ui->edtextra->setText(QString::fromStdString(calc::formatHHMM(CalcState.hextra)));
    ui->edthtrab->setText(QString::fromStdString(calc::formatHHMM(CalcState.htrab)));
    ui->edtnoturna->setText(QString::fromStdString(calc::formatHHMM(CalcState.hnoturna)));
    ui->gpbresultado->setEnabled(false);
    ui->btnSalvC->setFocus();
}

void Tfrmprincipal::edtdiaClick() {
    int value = ui->edtdia->Value();
    const int before = value;
    if (value <= 0) {
        value = 31;
    }
    if (value >= 32) {
        value = 1;
    }
    if (value != before || ui->edtdia->Text().trimmed().isEmpty()) {
        ui->edtdia->SetValue(value);
    }
}

// A key that would type a character other than a digit is dropped. Keys that type none pass:
// Backspace, Delete, Enter, the arrows, Home and End, and the shortcuts (with Ctrl: select,
// copy, cut, paste, undo).
bool Tfrmprincipal::edtdiaKeyPress(QEvent* event) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        return false;
    }
    const QString text = key->text();
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        return c.isPrint() && !(c >= QLatin1Char('0') && c <= QLatin1Char('9'));
    });
}

// The program puts the operator back into the day field: its whole text is selected, so the
// day typed replaces it.
void Tfrmprincipal::focusDay() {
    ui->edtdia->setFocus();
    ui->edtdia->selectAll();
}

void Tfrmprincipal::btnecalcMouseMove() {
    const QColor now = ui->btnecalc->palette().color(QPalette::ButtonText);
    const QColor next = now == colors::Blue ? colors::Black : colors::Blue;
    looks::setLook(ui->btnecalc, ui->btnecalc->font().family(), ui->btnecalc->font().pixelSize(),
                   looks::Bold, next);
}

void Tfrmprincipal::btnecalcMouseUp() {
    looks::setLook(ui->btnecalc, ui->btnecalc->font().family(), ui->btnecalc->font().pixelSize(),
                   looks::Bold, colors::Blue);
}

void Tfrmprincipal::edtextraEnter() {
    if (ui->btnecalc->isEnabled()) {
        ui->btnecalc->setFocus();
    }
}

void Tfrmprincipal::edtnoturnaEnter() {
    if (ui->btnecalc->isEnabled()) {
        ui->btnecalc->setFocus();
    }
}

void Tfrmprincipal::btnSalvCClick() {
    try {
        calc::saveDayIntoArrays(CalcState);
    } catch (const std::exception& e) {
        reportFailure("CL001F", QStringLiteral("Erro ao tentar acumular horas."), e);
        return;
    }
    try {
        const int d = CalcState.dia;
        if (d >= 1 && d <= 31) {
            qryFicha.FieldByName("NOME").SetAsString(ui->edtnomefunc->text().toStdString());
            qryFicha.FieldByName("MES").SetAsString(ui->cbxmes->currentText().toStdString());
            qryFicha.FieldByName(dayColumn("DIA", d)).SetAsInteger(d);
            qryFicha.FieldByName(dayColumn("H_EXTRA", d)).SetAsTime(CalcState.hextra);
            qryFicha.FieldByName(dayColumn("H_NOTURNA", d)).SetAsTime(CalcState.hnoturna);
        }
        enableControls({ui->pndados, ui->Panel7, ui->btnCalcF, ui->btnSalvC}, false);
        enableControls({ui->btnCancelC, ui->btnFinalC, ui->btnCalcD}, true);
        CalcState.e1p = CalcState.s1p = CalcState.e2p = CalcState.s2p = calc::TimeValue();
        CalcState.hmenor = calc::TimeValue();
        ui->btnCalcD->setFocus();
    } catch (const std::exception& e) {
        reportFailure("CL002F", QStringLiteral("Erro na gravação e distribuição dos dados."), e);
        return;
    }
    saveDraft();
}

void Tfrmprincipal::btnFinalCClick() {
    if (correction_) {
        finalizeCorrection();  // replaces the stored card (ui/CardCorrection.cpp)
        return;
    }
    calc::sumCardTotals(CalcState);
    try {
        const calc::CardTotalTexts totals = calc::cardTotalTexts(CalcState);
        qryFicha.FieldByName("T_EXTRA").SetAsString(totals.extra);
        qryFicha.FieldByName("T_HNOTURNA").SetAsString(totals.noturna);
        qryFicha.FieldByName("T_HDIURNA").SetAsString(totals.trab);
        qryFicha.FieldByName("H_MENOR").SetAsString(totals.menor);
        for (int d = 1; d <= 31; ++d) {
            qryFicha.FieldByName(dayColumn("DIA", d)).SetAsInteger(d);
        }
        postFichaTakingFreeNumber();
        discardDraft();
        CalcState.ResetCardTotals();
        qryFicha.Close();
        qryFicha.Open();
    } catch (const std::exception& e) {
        platform_.sound.Play(QStringLiteral("Explosao.wav"));
        reportFailure("CL006F", QStringLiteral("Erro ao finalizar calculos."), e);
        return;
    }
    try {
        {
            // The list hears of its reopening once, on its new last row.
            data::ControlsDisabled listQuiet(qryFicha2);
            qryFicha2.Close();
            qryFicha2.Open();
            qryFicha2.Last();
        }
        pageAfterCardStored();
    } catch (const std::exception& e) {
        platform_.sound.Play(QStringLiteral("Explosao.wav"));
        reportFailure("CL007F", QStringLiteral("Erro ao redefinir novos calculos ."), e);
    }
}

void Tfrmprincipal::pageAfterCardStored() {
    ui->pndados->setEnabled(false);
    ui->btnCalcF->setEnabled(true);
    enableControls({ui->btnSalvC, ui->btnCancelC, ui->btnFinalC, ui->btnCalcD}, false);
    CalcState.ResetDayValues();
    platform_.sound.Play(QStringLiteral("Palmas.wav"));
    ui->btnCalcF->setFocus();
}

// The next card number: the highest stored, read afresh, plus 1 (1 in an empty table).
std::int32_t Tfrmprincipal::nextCardNumber() {
    qryControle.Close();
    qryControle.Open();
    const std::int32_t highest = qryControle.FieldByName("MAX OF Controle").AsInteger();
    qryControle.Close();
    return highest + 1;
}

// Posts the pending card. Another copy of the program on the same data folder may have stored
// a card under this card's number since it was opened; the card then takes the next free
// number and is posted again, or it could never be stored and its days would be lost.
void Tfrmprincipal::postFichaTakingFreeNumber() {
    const std::optional<calc::CardDays> days = pendingCardDays();
    // Each taken number means another card was stored meanwhile; the bound only keeps the
    // handler from going round for ever.
    constexpr int kAttempts = 100;
    for (int attempt = 1;; ++attempt) {
        try {
            cards().StoreFinalized(qryFicha, days);
            return;
        } catch (const data::EngineError& e) {
            if (!e.IsPrimaryKeyTaken()) {
                throw;
            }
            if (attempt == kAttempts) {
                showPostErrorMessage();
                throw;
            }
        }
        qryFicha.FieldByName("CONTROLE").SetAsInteger(nextCardNumber());
    }
}

// What the pending card keeps beside its row: its saved days whole, the year of its month,
// taken now, when it is first stored, and the CPF (else the PIS) of the register's employee of
// its name; nothing for a card whose days were saved in part without their inputs (continued
// from a draft of an older version).
std::optional<calc::CardDays> Tfrmprincipal::pendingCardDays() const {
    if (!CalcState.savedDaysComplete) {
        return std::nullopt;
    }
    calc::CardDays days;
    const std::chrono::year_month_day today{std::chrono::floor<std::chrono::days>(localNow())};
    days.year = calc::cardYearOfMonthText(qryFicha.FieldByName("MES").AsString(), today);
    days.days = CalcState.savedDays;
    try {
        data::EmployeeRegister employees(session_, data::kAliasHoras);
        if (const auto employee = employees.FindByName(qryFicha.FieldByName("NOME").AsString())) {
            days.cpfPis = employee->cpf.empty() ? employee->pis : employee->cpf;
        }
    } catch (const std::exception&) {
        // The card is stored all the same, without the register's number; a database that
        // cannot be read now is told by the finalize's own write.
    }
    return days;
}

void Tfrmprincipal::qryFichaPostError(const data::EngineError& error) {
    // A card number taken meanwhile is no failure of the system: the finalize gives the card
    // the next free number.
    if (error.IsPrimaryKeyTaken()) {
        return;
    }
    showPostErrorMessage();
    explainUnwritableFiles();
}

void Tfrmprincipal::showPostErrorMessage() {
    platform_.dialogs.ShowMessage(
        QStringLiteral("Funcionário não gravado por problemas no sistema operacional"));
}
