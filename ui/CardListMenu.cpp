// The card list's menu (a right-click on the list, the Menu key, Shift+F10): the stored cards
// as the PDF pages a printer with a driver gets, or as a spreadsheet of one row per card or per
// day, and the payroll summary of every card (ui/PayrollSummary.cpp). The files read what is
// stored, never the card being calculated. Then the time sheets (ui/TimeSheets.cpp), the
// office's calculation rules (ui/CalculationRules.cpp) and, last, the correction of the current
// card (ui/CardCorrection.cpp) and the deleted cards, to bring back (ui/CardList.cpp).
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QStandardPaths>
#include <filesystem>

#include "data/OperatorMessage.h"
#include "data/cards/CardStore.h"
#include "data/cards/PayrollContext.h"
#include "export/CardCsv.h"
#include "export/ExportError.h"
#include "export/ExportFile.h"
#include "print/pdf/PdfCardWriter.h"
#include "ui/QueryCards.h"
#include "ui/Uprincipal.h"
#include "ui_Uprincipal.h"
#include "widgets/BusyCursor.h"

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

// The folder a save dialog opens in: the user's documents, or the home folder without them.
QString documentsFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

std::filesystem::path localPath(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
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
    if (file != CardFile::Pdf) {
        try {
            context = data::readPayrollContext(session_, data::kAliasHoras);
        } catch (const data::EngineError& e) {
            platform_.dialogs.ShowMessage(
                QStringLiteral("Não foi possível ler as regras de cálculo para a planilha.\r") +
                QString::fromStdString(data::operatorMessage(e)));
            return;
        }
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

    BusyCursor cursor;
    std::uint64_t cards = 0;
    try {
        cards = writeCardFile(file, *path, context);
    } catch (const exporting::ExportError& e) {
        cursor.Restore();
        platform_.dialogs.ShowMessage(QString::fromUtf8(e.what()));
        return;
    }
    cursor.Restore();
    if (cards == 0) {  // every card was deleted while the operator chose the file
        platform_.dialogs.ShowMessage(kNoStoredCards);
        return;
    }
    ShowStatusMessage(QStringLiteral("Arquivo gravado: %1 (%2)")
                          .arg(QDir::toNativeSeparators(*path), cardCount(cards)));
}

// Writes the stored cards, read afresh, to the file at path, which appears only whole; returns
// how many, and makes no file when there is none. A spreadsheet has the columns of the office's
// options that are on, from each card's figures under them.
std::uint64_t Tfrmprincipal::writeCardFile(CardFile file, const QString& path,
                                           const data::PayrollContext& context) {
    std::optional<std::string> company;
    if (file == CardFile::Pdf) {
        const FreshRead info(qryArquivoEmpresa);
        if (const data::Field f = qryArquivoEmpresa.FieldByName("Nome_Empresa"); !f.IsNull()) {
            company = f.AsString();
        }
    }
    const FreshRead stored(qryArquivo);
    QueryCards cards(qryArquivo);
    if (cards.AtEnd()) {
        return 0;
    }
    if (file == CardFile::Pdf) {
        exporting::ExportFile pdf(localPath(path));
        print::PdfCardWriter writer([&pdf](std::string_view bytes) { pdf.Write(bytes); }, company);
        for (; !cards.AtEnd(); cards.Next()) {
            writer.AddCard(cards.Current());
        }
        writer.Finish();
        pdf.Commit();
        return writer.CardsWritten();
    }
    exporting::CardCsvExport csv(
        localPath(path),
        file == CardFile::DaysCsv ? exporting::CsvLayout::Days : exporting::CsvLayout::Cards,
        context.Options());
    // The days of the cards, for the daily hours and times of the spreadsheet of days, and for
    // the figures under the office's options.
    std::optional<data::DaysInNumberOrder> days;
    if (file == CardFile::DaysCsv || context.AnyOption()) {
        days.emplace(this->cards().OpenReader());
    }
    for (; !cards.AtEnd(); cards.Next()) {
        const exporting::ExportCard card{cards.Controle(), cards.Current()};
        const std::optional<calc::CardDays> kept =
            days && card.CONTROLE ? days->Of(*card.CONTROLE, card.card) : std::nullopt;
        if (!context.AnyOption()) {
            csv.Add(card, kept);
            continue;
        }
        const rules::CardPayroll payroll =
            context.PayrollOf(data::StoredCard{card.CONTROLE.value_or(0), card.card, kept});
        csv.Add(card, kept, &payroll);
    }
    return csv.Commit() ? csv.Cards() : 0;
}
