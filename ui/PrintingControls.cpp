// The destination list and the printout of every stored card, as one job.
#include <QAbstractItemView>
#include <QFrame>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStatusBar>

#include <exception>

#include "data/Database.h"
#include "data/StandardQueries.h"
#include "print/DestinationRule.h"
#include "print/PrintCards.h"
#include "print/pdf/MakeCardWriter.h"
#include "ui/QueryCards.h"
#include "ui/Uprincipal.h"
#include "ui_Uprincipal.h"
#include "widgets/BusyCursor.h"

namespace {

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

// The printer's failure as the operator reads it. A printout is one job, so a job that broke
// off prints nothing at all: the message says how far it had got and that nothing came out.
QString printerFailure(const print::PrintoutReport& report, int cards) {
    QString text = codedMessage("CL045IM", QStringLiteral("Erro na impressora."));
    if (report.outcome == print::PrintoutReport::Outcome::FailedPartWay) {
        text += QStringLiteral("\r\rCartões enviados antes da falha: %1 de %2.\rNenhum cartão "
                               "foi impresso: o trabalho de impressão foi cancelado. Imprima de "
                               "novo.\r\rMotivo: %3")
                    .arg(report.cardsSent)
                    .arg(cards)
                    .arg(QString::fromStdString(report.failure));
    }
    return text;
}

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
    // The box keeps its width; its drop-down is wide enough for every destination whole.
    QAbstractItemView* view = ui->ComboBox1->view();
    const bool scrolls = ui->ComboBox1->count() > ui->ComboBox1->maxVisibleItems();
    view->setMinimumWidth(view->sizeHintForColumn(0) + 2 * view->frameWidth() +
                          (scrolls ? view->verticalScrollBar()->sizeHint().width() : 0));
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
    const QString waiting = QStringLiteral("Aguarde a geração do relatório...");
    ShowStatusMessage(waiting);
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
        // The list takes its current row once, afterwards: the window paints nothing until the
        // printout ends.
        data::ControlsDisabled listQuiet(qryFicha2);
        std::uint64_t stoppedAt = 0;
        std::exception_ptr unread;  // a card that could not be read, or the writer not made
        {
            // The cards of the list just reopened, in its order, read once as they come and only
            // the columns printed, through the list's own database: the window takes no input
            // meanwhile, so nothing else uses it.
            const std::unique_ptr<data::RowStream> rows =
                session_.Connect(data::kAliasHoras)
                    ->Stream({qryFicha2.Name(),
                              "SELECT " + printedCardColumns() + " FROM FICHA ORDER BY CONTROLE",
                              {}});
            StreamedCardSource cards(*rows);
            try {
                report = print::printCards(cards, company, platform_.destinations, destination,
                                           print::makeCardWriter);
            } catch (...) {
                unread = std::current_exception();
            }
            stoppedAt = cards.Position();
        }
        // A printout that stopped part-way leaves the list on the card it stopped at (the
        // stream's places are the list's: the same rows, in the same order), as reading the list
        // through would: past its last row when the job failed as it ended.
        if (unread || report->outcome == print::PrintoutReport::Outcome::FailedPartWay) {
            const auto count = static_cast<std::uint64_t>(qryFicha2.RecordCount());
            if (stoppedAt < count) {
                qryFicha2.MoveTo(static_cast<int>(stoppedAt));
            } else if (count > 0) {
                qryFicha2.Last();
                qryFicha2.Next();
            }
        }
        if (unread) {
            std::rethrow_exception(unread);
        }
    }
    if (!report->Complete()) {
        cursor.Restore();
        logFailure("CL045IM", report->failure);
        platform_.dialogs.ShowMessage(printerFailure(*report, qryFicha2.RecordCount()));
        // The text stays its time from now, when the window takes the operator's input again.
        ShowStatusMessage(waiting);
        return;
    }
    qryFicha2.Close();
    qryFicha2.Open();
    qryFicha2.First();
    ShowStatusMessage(waiting);
}
