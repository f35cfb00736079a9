// The payroll summary of the card list's menu: every stored card's figures under the office's
// calculation rules, one line per card, as a spreadsheet or as PDF pages. The rules, the register
// and the employer are read on the window's thread; the cards are read and their figures worked
// out off it, through the store's reader (a connection of its own), while a progress box that can
// be cancelled shows how far they got. A file appears only whole; a cancelled one not at all.
#include <QAction>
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
#include "export/PayrollSummaryCsv.h"
#include "print/pdf/PayrollSummary.h"
#include "print/pdf/TimeSheet.h"
#include "ui/EveryStoredCard.h"
#include "ui/Uprincipal.h"
#include "widgets/BackgroundWork.h"

namespace {

const QString kTitle = QStringLiteral("Resumo para a folha");
const QString kNoStoredCards = QStringLiteral("Não há cartões gravados para salvar no arquivo.");

QString cardCount(std::uint64_t cards) {
    return cards == 1 ? QStringLiteral("1 cartão") : QStringLiteral("%1 cartões").arg(cards);
}

// A card without a name or month still gets its line, with empty text there; one without days has
// no year.
rules::SummaryCard summaryOf(const data::StoredCard& card, const data::PayrollContext& context) {
    return {card.controle, card.row.NOME.value_or(""), card.row.MES.value_or(""),
            card.days ? card.days->year : std::nullopt, context.PayrollOf(card)};
}

}  // namespace

// The context is assigned only after a complete read, so on false it is as the caller passed it.
// Only an EngineError is turned into a message; other exceptions go on to the caller.
bool Tfrmprincipal::readOfficeRules(const QString& forWhat, data::PayrollContext& context) {
    try {
        context = data::readPayrollContext(session_, data::kAliasHoras);
        return true;
    } catch (const data::EngineError& e) {
        platform_.dialogs.ShowMessage(
            QStringLiteral("Não foi possível ler as regras de cálculo para %1.\r").arg(forWhat) +
            QString::fromStdString(data::operatorMessage(e)));
        return false;
    }
}

void Tfrmprincipal::setupPayrollSummaryEntries(QMenu* menu) {
    // With wiring_ as the connection's context, the entry stops calling into this window once
    // wiring_ is destroyed.
    connect(menu->addAction(QStringLiteral("Resumo para a folha (CSV)...")), &QAction::triggered,
            &wiring_, [this] { Guarded([this] { payrollSummary(SummaryFile::Csv); }); });
    connect(menu->addAction(QStringLiteral("Resumo para a folha (PDF)...")), &QAction::triggered,
            &wiring_, [this] { Guarded([this] { payrollSummary(SummaryFile::Pdf); }); });
}

void Tfrmprincipal::payrollSummary(SummaryFile kind) {
    const bool csv = kind == SummaryFile::Csv;
    // Saves asking for a file name when there is nothing to write. The count after the work covers
    // cards that vanish later.
    if (!currentListedCard()) {
        platform_.dialogs.ShowMessage(kNoStoredCards);
        return;
    }
    // The office's rules as they are now, for the work to use as they are.
    data::PayrollContext context;
    if (!readOfficeRules(QStringLiteral("o resumo da folha"), context)) {
        return;
    }
    // One clock reading serves both the suggested name and the issue line, so they can't disagree.
    // The name carries the current month, not the cards': in March it ends in -03.csv or -03.pdf.
    const QDateTime now = platform_.clock.Now();
    const std::optional<QString> path = platform_.files.SaveFileName(
        kTitle + (csv ? QStringLiteral(" (CSV)") : QStringLiteral(" (PDF)")),
        documentsFolder() + QStringLiteral("/resumo-folha") +
            now.toString(QStringLiteral("-yyyy-MM.")) +
            (csv ? QStringLiteral("csv") : QStringLiteral("pdf")),
        csv ? QStringLiteral("Planilhas CSV (*.csv)") : QStringLiteral("Documentos PDF (*.pdf)"));
    if (!path) {
        return;
    }
    // The name is encoded as the file system expects, which keeps accented letters in the path
    // intact.
    const std::filesystem::path target(QFile::encodeName(*path).toStdString());
    // The words are quoted because date formats give letters a meaning: unquoted, the d in
    // "Emitido" would become the day.
    const std::string issued =
        now.toString(QStringLiteral("'Emitido em 'dd/MM/yyyy' às 'HH:mm")).toStdString();

    if (!csv) {
        print::prepareTimeSheetFonts();
    }
    std::unique_ptr<data::StoredCardReader> reader = cards().OpenReader();
    // The work captures these locals by reference, so runInBackground must not return before it
    // has ended.
    std::uint64_t written = 0;
    WorkEnd end = WorkEnd::Finished;
    try {
        end = runInBackground(
            this, kTitle, QStringLiteral("Calculando o resumo para a folha..."),
            [&](WorkProgress& progress) {
                // Either table is set, or file and pages are; later steps choose the format by
                // testing table. pages is declared after file so that it is destroyed first, as
                // its output function holds a plain pointer to file.
                std::unique_ptr<exporting::PayrollSummaryCsv> table;
                std::unique_ptr<exporting::ExportFile> file;
                std::unique_ptr<print::PayrollSummaryWriter> pages;
                if (csv) {
                    table = std::make_unique<exporting::PayrollSummaryCsv>(
                        target, context.Options(), context.OptionsText());
                } else {
                    file = std::make_unique<exporting::ExportFile>(target);
                    pages = std::make_unique<print::PayrollSummaryWriter>(
                        [f = file.get()](std::string_view bytes) { f->Write(bytes); },
                        print::SummaryHeader{reader->CompanyName(), context.EmployerIdText(),
                                             issued, context.Options(), context.OptionsText()});
                }
                const std::int64_t done =
                    forEveryStoredCard(*reader, progress, [&](const data::StoredCard& card) {
                        // Each card becomes a line and is handed to its writer at once, so the
                        // cards aren't gathered in memory here.
                        const rules::SummaryCard line = summaryOf(card, context);
                        if (table) {
                            table->Add(line);
                        } else {
                            pages->Add(line);
                        }
                    });
                // Leaving without Commit is what keeps the file from appearing. A stop noticed
                // after the last card also discards the result.
                if (progress.Stopped() || done == 0) {
                    return;
                }
                if (table) {
                    table->Commit();
                } else {
                    // Finish must precede Commit, because the pages' bytes go through file.
                    pages->Finish();
                    file->Commit();
                }
                // Set only after the commit, so a count above zero means the file was stored.
                written = static_cast<std::uint64_t>(done);
            });
    } catch (const exporting::ExportError& e) {
        // The export error brings its own text for the operator, in UTF-8; the database error
        // below needs an introduction and a translation.
        platform_.dialogs.ShowMessage(QString::fromUtf8(e.what()));
        return;
    } catch (const data::EngineError& e) {
        platform_.dialogs.ShowMessage(
            QStringLiteral("Não foi possível ler os cartões para o resumo da folha.\r") +
            QString::fromStdString(data::operatorMessage(e)));
        explainUnwritableFiles();
        return;
    }
    // Tested before the count, because a cancelled run also leaves written at 0 and would
    // otherwise be reported as having no cards.
    if (end == WorkEnd::Cancelled) {
        ShowStatusMessage(
            QStringLiteral("Resumo para a folha cancelado: nenhum arquivo foi gravado."));
        return;
    }
    if (written == 0) {  // every card was deleted meanwhile
        platform_.dialogs.ShowMessage(kNoStoredCards);
        return;
    }
    // Both values go in with one arg call: a path containing "%2" is then left as it is, where
    // chained calls would put the card count into it.
    ShowStatusMessage(QStringLiteral("Arquivo gravado: %1 (%2)")
                          .arg(QDir::toNativeSeparators(*path), cardCount(written)));
}
