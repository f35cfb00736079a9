// The destination list and the dot-matrix printout of every stored card.
#include <QFrame>
#include <QKeyEvent>
#include <QStatusBar>

#include "app/Uprincipal.h"
#include "print/DestinationRule.h"
#include "print/PrintCards.h"
#include "ui_Uprincipal.h"
#include "widgets/BusyCursor.h"

namespace {

// The card list query as the printout reads it, card by card in its order.
class QueryCards : public print::CardSource {
public:
    explicit QueryCards(data::Query& query) : query_(query) {
        nome_ = query_.FieldIndex("NOME");
        mes_ = query_.FieldIndex("MES");
        totals_[0] = query_.FieldIndex("T_HNOTURNA");
        totals_[1] = query_.FieldIndex("T_EXTRA");
        totals_[2] = query_.FieldIndex("T_HDIURNA");
        totals_[3] = query_.FieldIndex("H_MENOR");
        for (int k = 1; k <= print::CardRow::kDays; ++k) {
            const std::string n = std::to_string(k);
            dia_[k - 1] = query_.FieldIndex("DIA" + n);
            noturna_[k - 1] = query_.FieldIndex("H_NOTURNA" + n);
            extra_[k - 1] = query_.FieldIndex("H_EXTRA" + n);
        }
    }

    bool AtEnd() override { return query_.Eof(); }
    void Next() override { query_.Next(); }

    print::CardRow Current() override {
        print::CardRow row;
        row.NOME = query_.FieldAt(nome_).AsStringOrNull();
        row.MES = query_.FieldAt(mes_).AsStringOrNull();
        for (int d = 0; d < print::CardRow::kDays; ++d) {
            row.DIA[d] = query_.FieldAt(dia_[d]).AsIntegerOrNull();
            row.H_NOTURNA[d] = query_.FieldAt(noturna_[d]).AsTimeOrNull();
            row.H_EXTRA[d] = query_.FieldAt(extra_[d]).AsTimeOrNull();
        }
        row.T_HNOTURNA = query_.FieldAt(totals_[0]).AsStringOrNull();
        row.T_EXTRA = query_.FieldAt(totals_[1]).AsStringOrNull();
        row.T_HDIURNA = query_.FieldAt(totals_[2]).AsStringOrNull();
        row.H_MENOR = query_.FieldAt(totals_[3]).AsStringOrNull();
        return row;
    }

private:
    data::Query& query_;
    int nome_, mes_;
    int totals_[4];
    int dia_[print::CardRow::kDays], noturna_[print::CardRow::kDays],
        extra_[print::CardRow::kDays];
};

// Opens the list's drop-down. Qt opens none for a list without entries, yet the operator is
// to see the list, empty as it is: then a bare drop-down of one empty row opens under it, and
// closes as a drop-down does (a click elsewhere, Escape).
void dropDown(QComboBox* list) {
    if (list->count() > 0) {
        list->showPopup();
        return;
    }
    auto* empty = list->findChild<QFrame*>(QStringLiteral("ComboBox1Vazia"),
                                           Qt::FindDirectChildrenOnly);
    if (empty == nullptr) {
        empty = new QFrame(list, Qt::Popup);
        empty->setObjectName(QStringLiteral("ComboBox1Vazia"));
        empty->setFrameStyle(QFrame::Box | QFrame::Plain);
        empty->setAutoFillBackground(true);
        empty->setBackgroundRole(QPalette::Base);
    }
    empty->setGeometry(QRect(list->mapToGlobal(QPoint(0, list->height())),
                             QSize(list->width(), list->fontMetrics().height() + 4)));
    empty->show();
}

// Keeps a query's listeners quiet for the object's life (see Query::DisableControls).
class ControlsDisabled {
public:
    explicit ControlsDisabled(data::Query& query) : query_(query) { query_.DisableControls(); }
    ~ControlsDisabled() { query_.EnableControls(); }
    ControlsDisabled(const ControlsDisabled&) = delete;
    ControlsDisabled& operator=(const ControlsDisabled&) = delete;

private:
    data::Query& query_;
};

}  // namespace

void Tfrmprincipal::setupPrinting() {
    wire(ui->btnimprimir, &Tfrmprincipal::btnimprimirClick);
    // The destination is picked, never typed: the text box takes no key, paste, drop, middle
    // click or composed character.
    QLineEdit* text = ui->ComboBox1->lineEdit();
    text->setReadOnly(true);
    text->setContextMenuPolicy(Qt::NoContextMenu);
    text->setAcceptDrops(false);
    for (QObject* list : std::initializer_list<QObject*>{ui->ComboBox1, text}) {
        filter(list, {QEvent::KeyPress}, [this](QEvent* e) { return ComboBox1KeyPress(e); });
    }
}

void Tfrmprincipal::FillDestinationList() {
    ui->ComboBox1->clear();
    for (const std::string& d :
         print::destinationList(platform_.printers.InstalledPrinterNames())) {
        ui->ComboBox1->addItem(QString::fromStdString(d));
    }
    ui->ComboBox1->setCurrentIndex(-1);  // the list selects no entry by itself
}

bool Tfrmprincipal::ComboBox1KeyPress(QEvent* event) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
        return false;
    }
    // Nothing can be typed into the list's text: the operator only picks an entry. Besides
    // every character, that holds back the keys that erase, and the shortcuts that cut, paste
    // or undo without a character of their own (Shift+Insert pastes with no text).
    return !key->text().isEmpty() || key->key() == Qt::Key_Backspace ||
           key->key() == Qt::Key_Delete || key->matches(QKeySequence::Paste) ||
           key->matches(QKeySequence::Cut) || key->matches(QKeySequence::Undo) ||
           key->matches(QKeySequence::Redo);
}

void Tfrmprincipal::btnimprimirClick() {
    const std::string destination = ui->ComboBox1->currentText().toStdString();
    if (destination.empty()) {
        platform_.dialogs.ShowError(QStringLiteral("Impressora não selecionada."));
        dropDown(ui->ComboBox1);
        ui->ComboBox1->setFocus();
        return;
    }
    if (!platform_.dialogs.Ask(
            QStringLiteral("Esta opção imprimi a Ficha dos \rfuncionários em uma impressora "
                           "matricial.\rVerifique se a impressora está com a opção\rcondensado "
                           "ligado.\rDeseja Continuar ..."),
            QStringLiteral("Atenção"))) {
        return;
    }
    BusyCursor cursor;
    statusBar()->showMessage(QStringLiteral("Aguarde a geração do relatório..."));
    // The window handles no events until the printout ends: the text is painted now, or the
    // operator would not see it while waiting.
    statusBar()->repaint();
    qryFicha2.Close();
    qryFicha2.Open();
    qryFicha2.First();

    std::optional<std::string> company;
    if (qryInfo.Active()) {
        if (const data::Field f = qryInfo.FieldByName("Nome_Empresa"); !f.IsNull()) {
            company = f.AsString();
        }
    }
    std::optional<print::PrintoutReport> report;
    {
        // The card list does not follow the printout card by card: the window paints nothing
        // until the printout ends, and the list takes its current row once, afterwards.
        ControlsDisabled listQuiet(qryFicha2);
        QueryCards cards(qryFicha2);
        report = print::printCards(cards, company, platform_.destinations, destination);
    }
    if (!report->Complete()) {
        cursor.Restore();
        platform_.dialogs.ShowMessage(
            codedMessage("CL045IM", QStringLiteral("Erro na impressora.")));
        return;
    }
    qryFicha2.Close();
    qryFicha2.Open();
    qryFicha2.First();
}
