// The card list's menu (a right-click on the list, the Menu key, Shift+F10): the stored cards
// as the PDF pages a printer with a driver gets, or as a spreadsheet of one row per card or per
// day, and the payroll summary of every card (ui/PayrollSummary.cpp). The files read what is
// stored, never the card being calculated, and are written off the window's thread, with a
// progress box the operator can stop. Then the time sheets (ui/TimeSheets.cpp), the office's
// calculation rules (ui/CalculationRules.cpp) and, last, the correction of the current card
// (ui/CardCorrection.cpp) and the deleted cards, to bring back (ui/CardList.cpp).
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QStandardPaths>
#include <algorithm>
#include <filesystem>

#include "data/Database.h"
#include "data/OperatorMessage.h"
#include "data/ValueConversions.h"
#include "data/cards/CardStore.h"
#include "data/cards/PayrollContext.h"
#include "export/CardCsv.h"
#include "export/ExportError.h"
#include "export/ExportFile.h"
#include "print/pdf/PdfCardWriter.h"
#include "ui/QueryCards.h"
#include "ui/Uprincipal.h"
#include "ui_Uprincipal.h"
#include "widgets/BackgroundWork.h"

namespace {

const QString kNoStoredCards = QStringLiteral("Não há cartões gravados para salvar no arquivo.");

// What the operator reads of each file, in the order of the menu and of CardFile: the menu's
// entry, whose text without its dots titles the save dialog; the start of the suggested file's
// name, before the month; its extension; the files the dialog lists.
struct CardFileTexts {
    const char* caption;
    const char* baseName;
    const char* suffix;
    const char* filter;
};
constexpr CardFileTexts kCardFiles[] = {
    {"Salvar em PDF...", "cartoes", "pdf", "Documentos PDF (*.pdf)"},
    {"Exportar para planilha (CSV)...", "cartoes", "csv", "Planilhas CSV (*.csv)"},
    {"Exportar dias para planilha (CSV)...", "cartoes-dias", "csv", "Planilhas CSV (*.csv)"},
};

// A query read afresh for the object's life: closed and opened on its first row, closed at
// the end whatever happens.
class FreshRead {
  public:
    explicit FreshRead(data::Query& query) : query_(query) {
        query_.Close();
        query_.Open();
        query_.First();
    }
    ~FreshRead() { query_.Close(); }
    FreshRead(const FreshRead&) = delete;
    FreshRead& operator=(const FreshRead&) = delete;

  private:
    data::Query& query_;
};

std::filesystem::path localPath(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// "DIA1, DIA2, ..., DIA31" and the like.
std::string dayColumns(const char* prefix) {
    std::string columns;
    for (int d = 1; d <= calc::CardRow::kDays; ++d) {
        columns += (d == 1 ? "" : ", ") + std::string(prefix) + std::to_string(d);
    }
    return columns;
}

QString cardCount(std::uint64_t cards) {
    return cards == 1 ? QStringLiteral("1 cartão") : QStringLiteral("%1 cartões").arg(cards);
}

}  // namespace

void Tfrmprincipal::setupCardListMenu() {
    auto* menu = new QMenu(ui->DBGrid1);
    menu->setObjectName(QStringLiteral("DBGrid1Menu"));
    menu->setFont(font());  // the window's own, not the desktop's nor the list's bold one
    for (const CardFile file : {CardFile::Pdf, CardFile::CardsCsv, CardFile::DaysCsv}) {
        const QString caption = QString::fromUtf8(kCardFiles[static_cast<int>(file)].caption);
        connect(menu->addAction(caption), &QAction::triggered, &wiring_,
                [this, file] { Guarded([this, file] { saveCardFile(file); }); });
    }
    setupPayrollSummaryEntries(menu);
    setupTimeSheetEntries(menu);
    menu->addSeparator();
    connect(menu->addAction(QStringLiteral("Regras de cálculo...")), &QAction::triggered, &wiring_,
            [this] { Guarded([this] { editCalculationRules(); }); });
    connect(menu->addAction(QStringLiteral("Funcionários...")), &QAction::triggered, &wiring_,
            [this] { Guarded([this] { openEmployees(); }); });
    connect(menu->addAction(QStringLiteral("Importar marcações do relógio (AFD)...")),
            &QAction::triggered, &wiring_, [this] { Guarded([this] { importClockFile(); }); });
    menu->addSeparator();
    setupCardCorrection(menu);
    connect(menu->addAction(QStringLiteral("Cartões excluídos...")), &QAction::triggered, &wiring_,
            [this] { Guarded([this] { showDeletedCards(); }); });

    // A right-click on the rows (which the rows pass on to the list), or the desktop's own
    // context menu request: the menu where it was asked for.
    filter(ui->DBGrid1, {QEvent::ContextMenu}, [this](QEvent* event) {
        DBGrid1ContextPopup(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    });
    // The Menu key and Shift+F10, which not every platform turns into a request: the menu under
    // the current card, or at the list's top left corner when there is none.
    filter(ui->DBGrid1, {QEvent::KeyPress}, [this](QEvent* event) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool menuKey = key->key() == Qt::Key_Menu && key->modifiers() == Qt::NoModifier;
        const bool shiftF10 = key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier;
        if (!menuKey && !shiftF10) {
            return false;
        }
        const QRect cell = ui->DBGrid1->visualRect(ui->DBGrid1->currentIndex());
        DBGrid1ContextPopup(
            ui->DBGrid1->viewport()->mapToGlobal(cell.isValid() ? cell.bottomLeft() : QPoint()));
        return true;
    });
}

void Tfrmprincipal::DBGrid1ContextPopup(const QPoint& globalPos) {
    auto* menu =
        ui->DBGrid1->findChild<QMenu*>(QStringLiteral("DBGrid1Menu"), Qt::FindDirectChildrenOnly);
    menu->popup(globalPos);
}

void Tfrmprincipal::saveCardFile(CardFile file) {
    const CardFileTexts& texts = kCardFiles[static_cast<int>(file)];
    {
        const FreshRead stored(qryArquivo);
        if (qryArquivo.IsEmpty()) {
            platform_.dialogs.ShowMessage(kNoStoredCards);
            return;
        }
    }
    // The spreadsheets show the office's rules beside their own columns: read as they are now.
    data::PayrollContext context;
    if (file != CardFile::Pdf && !readOfficeRules(QStringLiteral("a planilha"), context)) {
        return;
    }
    const QString suggested = documentsFolder() + QLatin1Char('/') +
                              QString::fromUtf8(texts.baseName) +
                              platform_.clock.Now().toString(QStringLiteral("-yyyy-MM.")) +
                              QString::fromUtf8(texts.suffix);
    QString title = QString::fromUtf8(texts.caption);
    title.chop(3);  // the dots
    const std::optional<QString> path =
        platform_.files.SaveFileName(title, suggested, QString::fromUtf8(texts.filter));
    if (!path) {
        return;
    }

    // Off the window's thread, through a session of its own: the window's queries stay the
    // window's. A cancelled file is never made.
    const std::filesystem::path aliasFile = session_.AliasFile();
    const std::filesystem::path target = localPath(*path);
    std::uint64_t cards = 0;
    try {
        // The days the spreadsheets need (the daily hours and times of the spreadsheet of days,
        // the figures under the office's options), through a reader of their own.
        std::unique_ptr<data::StoredCardReader> days;
        if (file == CardFile::DaysCsv || (file == CardFile::CardsCsv && context.AnyOption())) {
            days = this->cards().OpenReader();
        }
        const WorkEnd end = runInBackground(
            this, title, QStringLiteral("Gravando os cartões no arquivo..."),
            [&](WorkProgress& progress) {
                cards = writeCardFile(file, aliasFile, target, progress, context, std::move(days));
            });
        // Stopped only once it was done, the file is in place whole, and said so.
        if (end == WorkEnd::Cancelled && cards == 0) {
            return;
        }
    } catch (const exporting::ExportError& e) {
        platform_.dialogs.ShowMessage(QString::fromUtf8(e.what()));
        return;
    }
    if (cards == 0) {  // every card was deleted while the operator chose the file
        platform_.dialogs.ShowMessage(kNoStoredCards);
        return;
    }
    ShowStatusMessage(QStringLiteral("Arquivo gravado: %1 (%2)")
                          .arg(QDir::toNativeSeparators(*path), cardCount(cards)));
}

// Writes the stored cards to the file at target, which appears only whole, reading them afresh
// through a session of its own over the alias file, only the columns the file holds, card by
// card as they come; returns how many, and makes no file when there is none or the operator
// stops it. A spreadsheet has the columns of the office's options that are on, from each card's
// figures under them, its days read through `days`. Runs off the window's thread: it touches
// nothing of the window.
std::uint64_t Tfrmprincipal::writeCardFile(CardFile file, const std::filesystem::path& aliasFile,
                                           const std::filesystem::path& target,
                                           WorkProgress& progress,
                                           const data::PayrollContext& context,
                                           std::unique_ptr<data::StoredCardReader> days) {
    data::Session session(aliasFile);
    const std::shared_ptr<data::Database> database = session.Connect(data::kAliasHoras);
    const auto firstValue = [&database](const char* name, const char* sql) {
        const std::unique_ptr<data::RowStream> rows = database->Stream({name, sql, {}});
        const data::Row* row = rows->Next();
        data::Value value = row != nullptr ? (*row)[0] : data::Value{};
        while (rows->Next() != nullptr) {
        }
        return value;
    };
    const data::Value counted = firstValue("qryArquivoTotal", "SELECT COUNT(*) FROM FICHA");
    const std::int64_t total =
        std::holds_alternative<std::int64_t>(counted) ? std::get<std::int64_t>(counted) : 0;
    std::optional<std::string> company;
    if (file == CardFile::Pdf) {
        const data::Value name = firstValue("qryArquivoEmpresa", "SELECT Nome_Empresa FROM Info");
        if (!data::isNull(name)) {
            company = data::textFromValue(data::FieldKind::Text, name);
        }
    }

    // Only the columns the file holds.
    std::string columns;
    switch (file) {
        case CardFile::Pdf:
            columns = printedCardColumns();
            break;
        case CardFile::CardsCsv:
            columns = "CONTROLE, NOME, MES, T_HDIURNA, T_EXTRA, T_HNOTURNA, H_MENOR";
            // The days' figures under the options are taken only from days that agree with
            // the card's day columns.
            if (days) {
                columns += ", " + dayColumns("H_EXTRA") + ", " + dayColumns("H_NOTURNA");
            }
            break;
        case CardFile::DaysCsv:
            // The totals too: the days kept count only while they agree with them.
            columns = "CONTROLE, NOME, MES, " + dayColumns("H_EXTRA") + ", " +
                      dayColumns("H_NOTURNA") + ", T_HDIURNA, T_EXTRA, T_HNOTURNA, H_MENOR";
            break;
    }
    const std::unique_ptr<data::RowStream> rows =
        database->Stream({"qryArquivo", "SELECT " + columns + " FROM FICHA ORDER BY CONTROLE", {}});
    StreamedCards cards(*rows);
    std::uint64_t done = 0;
    // How far it got, now and then, and whether the operator stopped it.
    const auto going = [&progress, &done, total] {
        if (done % 256 == 0) {
            progress.Report(static_cast<std::int64_t>(done), total);
        }
        if (done % 1024 == 0 && done > 0) {
            progress.Say(QStringLiteral("Cartão %L1 de %L2")
                             .arg(done)
                             .arg(std::max<std::int64_t>(total, static_cast<std::int64_t>(done))));
        }
        return !progress.Stopped();
    };
    if (file == CardFile::Pdf) {
        exporting::ExportFile pdf(target);
        std::optional<print::PdfCardWriter> writer;
        for (; going() && cards.Next(); ++done) {
            if (!writer) {
                writer.emplace([&pdf](std::string_view bytes) { pdf.Write(bytes); }, company);
            }
            writer->AddCard(cards.Current());
        }
        if (!writer || progress.Stopped()) {
            return 0;
        }
        writer->Finish();
        pdf.Commit();
        return writer->CardsWritten();
    }
    exporting::CardCsvExport csv(
        target,
        file == CardFile::DaysCsv ? exporting::CsvLayout::Days : exporting::CsvLayout::Cards,
        context.Options());
    std::optional<data::DaysInNumberOrder> kept;
    if (days) {
        kept.emplace(std::move(days));
    }
    for (; going() && cards.Next(); ++done) {
        const exporting::ExportCard card{cards.Controle(), cards.Current()};
        const std::optional<calc::CardDays> cardDays =
            kept && card.CONTROLE ? kept->Of(*card.CONTROLE, card.card) : std::nullopt;
        if (!context.AnyOption()) {
            csv.Add(card, cardDays);
            continue;
        }
        const rules::CardPayroll payroll =
            context.PayrollOf(data::StoredCard{card.CONTROLE.value_or(0), card.card, cardDays});
        csv.Add(card, cardDays, &payroll);
    }
    if (progress.Stopped()) {
        return 0;
    }
    return csv.Commit() ? csv.Cards() : 0;
}
