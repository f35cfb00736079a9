// The monthly time sheets of the card list's menu: the selected card's or every card's, saved as
// a PDF file or sent to the printer chosen in "Imprimir em:". The pages are drawn off the
// window's thread, from what is stored (read through a connection of their own), while a
// progress box that can be cancelled shows how far they got. The office's calculation rules,
// its register and its employer are read before, on the window's thread, and go to the work as
// plain values: with any option on, the sheets show the figures under them.
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QStandardPaths>
#include <filesystem>
#include <memory>

#include "data/OperatorMessage.h"
#include "data/cards/CardStore.h"
#include "data/cards/PayrollContext.h"
#include "export/ExportError.h"
#include "export/ExportFile.h"
#include "print/pdf/TimeSheet.h"
#include "ui/EveryStoredCard.h"
#include "ui/Uprincipal.h"
#include "ui_Uprincipal.h"
#include "widgets/BackgroundWork.h"

namespace {

const QString kTitle = QStringLiteral("Espelho de ponto");
const QString kNoCards = QStringLiteral("Não há cartões gravados para o espelho de ponto.");

// The printer refused the sheets' bytes, or their end: told as the printer's failure.
class PrinterRefused : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

QString sheetCount(std::uint64_t sheets) {
    return sheets == 1 ? QStringLiteral("1 espelho de ponto")
                       : QStringLiteral("%1 espelhos de ponto").arg(sheets);
}

print::TimeSheetCard sheetOf(const data::StoredCard& card, const data::PayrollContext& context) {
    print::TimeSheetCard sheet{card.controle, card.row, card.days, {}, context.EmployeeIdText(card),
                               std::nullopt};
    if (context.AnyOption()) {
        sheet.rules = print::SheetRules{context.Options(), context.Calendar(),
                                        context.PayrollOf(card), context.OptionsText()};
    }
    return sheet;
}

}  // namespace

void Tfrmprincipal::setupTimeSheetEntries(QMenu* menu) {
    menu->addSeparator();
    connect(menu->addAction(QStringLiteral("Espelho de ponto (PDF)...")), &QAction::triggered,
            &wiring_, [this] { Guarded([this] { timeSheets(SheetOutput::File); }); });
    connect(menu->addAction(QStringLiteral("Imprimir espelho de ponto...")), &QAction::triggered,
            &wiring_, [this] { Guarded([this] { timeSheets(SheetOutput::Printer); }); });
}

// The card the sheets are of: the one the list shows as current, or every card. Nothing when
// the operator gave up, or there is no card.
std::optional<Tfrmprincipal::SheetCards> Tfrmprincipal::chooseSheetCards() {
    const std::optional<data::ListedCard> current = currentListedCard();
    if (!current) {
        platform_.dialogs.ShowMessage(kNoCards);
        return std::nullopt;
    }
    SheetCards chosen;
    chosen.listed = *current;
    chosen.nome = qryFicha2.FieldByName("NOME").AsString();
    chosen.mes = qryFicha2.FieldByName("MES").AsString();
    if (qryFicha2.RecordCount() == 1) {
        chosen.onlyOne = true;
        return chosen;
    }
    QString card = QStringLiteral("N.º %1").arg(current->controle);
    if (!chosen.nome.empty()) {
        card += QStringLiteral(" (") + QString::fromStdString(chosen.nome) + QLatin1Char(')');
    }
    const int answer = platform_.dialogs.Choose(
        QStringLiteral("Espelho de ponto do cartão selecionado, %1, ou de todos os %2 cartões "
                       "da lista?")
            .arg(card)
            .arg(qryFicha2.RecordCount()),
        kTitle,
        {QStringLiteral("Cartão selecionado"), QStringLiteral("Todos os cartões"),
         QStringLiteral("Cancelar")});
    if (answer != 0 && answer != 1) {
        return std::nullopt;
    }
    chosen.onlyOne = answer == 0;
    return chosen;
}

void Tfrmprincipal::timeSheets(SheetOutput output) {
    std::string destination;
    if (output == SheetOutput::Printer) {
        destination = ui->ComboBox1->currentText().toStdString();
        if (destination.empty()) {
            platform_.dialogs.ShowError(QStringLiteral("Impressora não selecionada."));
            ui->ComboBox1->setFocus();
            return;
        }
    }
    const std::optional<SheetCards> cardsChosen = chooseSheetCards();
    if (!cardsChosen) {
        return;
    }
    // The office's rules as they are now, for the work to use as they are.
    data::PayrollContext context;
    if (!readOfficeRules(QStringLiteral("o espelho de ponto"), context)) {
        return;
    }

    // Where the pages go: a file the operator names, or a job on the printer.
    std::optional<QString> path;
    std::unique_ptr<print::Destination> printer;
    if (output == SheetOutput::File) {
        const QString name =
            cardsChosen->onlyOne
                ? QStringLiteral("espelho-de-ponto-%1").arg(cardsChosen->listed.controle)
                : QStringLiteral("espelho-de-ponto") +
                      platform_.clock.Now().toString(QStringLiteral("-yyyy-MM"));
        path = platform_.files.SaveFileName(
            kTitle + QStringLiteral(" (PDF)"),
            documentsFolder() + QLatin1Char('/') + name + QStringLiteral(".pdf"),
            QStringLiteral("Documentos PDF (*.pdf)"));
        if (!path) {
            return;
        }
    } else {
        try {
            printer = platform_.destinations.Open(destination);
        } catch (const std::exception& e) {
            logFailure("CL045IM", e.what());
            platform_.dialogs.ShowMessage(
                codedMessage("CL045IM", QStringLiteral("Erro na impressora.")) +
                QStringLiteral("\r\rMotivo: ") + QString::fromStdString(e.what()));
            return;
        }
        // A dot-matrix queue takes the card's own bytes; the sheet is a page drawn for a
        // printer with a driver. The job made for it is dropped unclosed: nothing prints.
        if (printer->Kind() == print::DocumentKind::Raw) {
            printer.reset();
            platform_.dialogs.ShowMessage(
                QStringLiteral("A impressora \"%1\" é matricial: ela imprime o cartão "
                               "(\"&Imprimir Fichas\"), não o espelho de ponto.\rEscolha em "
                               "\"Imprimir em:\" uma impressora comum, ou salve o espelho de "
                               "ponto em PDF.")
                    .arg(QString::fromStdString(destination)));
            return;
        }
    }

    // The pages, drawn off the window's thread from what is stored now.
    print::prepareTimeSheetFonts();
    std::unique_ptr<data::StoredCardReader> reader = cards().OpenReader();
    std::unique_ptr<exporting::ExportFile> file;
    if (path) {
        file = std::make_unique<exporting::ExportFile>(
            std::filesystem::path(QFile::encodeName(*path).toStdString()));
    }
    std::uint64_t sheets = 0;
    bool cardGone = false;
    const SheetCards chosen = *cardsChosen;
    WorkEnd end = WorkEnd::Finished;
    try {
        end = runInBackground(this, kTitle, QStringLiteral("Desenhando o espelho de ponto..."),
                              [&](WorkProgress& progress) {
                                  const print::ByteSink sink = [&](std::string_view bytes) {
                                      if (file) {
                                          file->Write(bytes);
                                          return;
                                      }
                                      try {
                                          printer->Write(bytes);
                                      } catch (const std::exception& e) {
                                          throw PrinterRefused(e.what());
                                      }
                                  };
                                  print::TimeSheetWriter writer(sink, reader->CompanyName(),
                                                                context.EmployerIdText());
                                  if (chosen.onlyOne) {
                                      // Only the card the operator was shown: not one stored
                                      // meanwhile under its number, nor one changed since.
                                      const std::optional<data::StoredCard> card =
                                          reader->Card(chosen.listed.controle);
                                      if (!card || card->row.NOME.value_or("") != chosen.nome ||
                                          card->row.MES.value_or("") != chosen.mes) {
                                          cardGone = true;
                                          return;
                                      }
                                      writer.AddSheet(sheetOf(*card, context));
                                  } else {
                                      forEveryStoredCard(
                                          *reader, progress, [&](const data::StoredCard& card) {
                                              writer.AddSheet(sheetOf(card, context));
                                          });
                                  }
                                  if (progress.Stopped() || writer.SheetsWritten() == 0) {
                                      return;
                                  }
                                  writer.Finish();
                                  if (file) {
                                      file->Commit();
                                  } else {
                                      try {
                                          printer->Close();
                                      } catch (const std::exception& e) {
                                          throw PrinterRefused(e.what());
                                      }
                                  }
                                  sheets = writer.SheetsWritten();
                              });
    } catch (const exporting::ExportError& e) {
        platform_.dialogs.ShowMessage(QString::fromUtf8(e.what()));
        return;
    } catch (const PrinterRefused& e) {
        logFailure("CL045IM", e.what());
        platform_.dialogs.ShowMessage(
            codedMessage("CL045IM", QStringLiteral("Erro na impressora.")) +
            QStringLiteral("\r\rNenhum espelho de ponto foi impresso: o trabalho de impressão "
                           "foi cancelado. Imprima de novo.\r\rMotivo: ") +
            QString::fromStdString(e.what()));
        return;
    } catch (const data::EngineError& e) {
        platform_.dialogs.ShowMessage(
            QStringLiteral("Não foi possível ler os cartões para o espelho de ponto.\r") +
            QString::fromStdString(data::operatorMessage(e)));
        explainUnwritableFiles();
        return;
    }
    // The file not committed and the job not closed are dropped here: nothing of them is left.
    file.reset();
    printer.reset();
    if (end == WorkEnd::Cancelled) {
        ShowStatusMessage(output == SheetOutput::File
                              ? QStringLiteral("Espelho de ponto cancelado: nenhum arquivo foi "
                                               "gravado.")
                              : QStringLiteral("Espelho de ponto cancelado: nada foi impresso."));
        return;
    }
    if (cardGone) {
        readCardListAgain();
        QString which = QStringLiteral("O cartão N.º %1").arg(chosen.listed.controle);
        if (!chosen.nome.empty()) {
            which += QStringLiteral(" de ") + QString::fromStdString(chosen.nome);
        }
        platform_.dialogs.ShowMessage(
            which + QStringLiteral(" já não está gravado como aparece na lista: outra cópia do "
                                   "sistema o alterou ou excluiu. A lista foi atualizada."));
        return;
    }
    if (sheets == 0) {  // every card was deleted meanwhile
        platform_.dialogs.ShowMessage(kNoCards);
        return;
    }
    ShowStatusMessage(path ? QStringLiteral("Arquivo gravado: %1 (%2)")
                                 .arg(QDir::toNativeSeparators(*path), sheetCount(sheets))
                           : QStringLiteral("Espelho de ponto enviado para %1 (%2)")
                                 .arg(QString::fromStdString(destination), sheetCount(sheets)));
}
