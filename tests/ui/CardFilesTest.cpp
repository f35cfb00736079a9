// The card list's menu through the real window: the stored cards saved as a PDF file and
// exported as spreadsheets, read back by pdftotext and by Python's csv module.
#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QMenu>
#include <QStatusBar>
#include <QTranslator>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "TestCards.h"
#include "platform/QtFileDialogs.h"
#include "tests/ui/StoredCards.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/CsvCells.h"
#include "tests/support/Files.h"
#include "tests/support/PdfTools.h"
#include "tests/support/RawDatabase.h"
#include "tests/support/ReadOnlyFile.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Box;
using Table = std::vector<std::vector<std::string>>;
using testsupport::csvCells;
using testsupport::namesIn;

const QString kNoStoredCards = QStringLiteral("Não há cartões gravados para salvar no arquivo.");

// The menu's entries, in order.
enum Entry { SaveAsPdf, ExportCards, ExportDays };
const char* const kCaptions[] = {"Salvar em PDF...", "Exportar para planilha (CSV)...",
                                 "Exportar dias para planilha (CSV)..."};

// Blanks run together, as the words of a line are compared.
std::string squeezed(const std::string& text) {
    return std::regex_replace(text, std::regex("[ \t]+"), " ");
}

// The cards stored before the window opens: accents, quotes and ";" in names, a gap in the
// numbers, and a card with hardly a value.
std::vector<std::pair<int, calc::CardRow>> storedCards() {
    calc::CardRow jose = testcards::finalizada();  // José Antônio Conceição, Março
    calc::CardRow maria;
    maria.NOME = "Maria \"Mariazinha\" D'Ávila";
    maria.MES = "Abril";
    maria.H_EXTRA[2 - 1] = calc::TimeValue::FromHMS(1, 30);
    maria.H_NOTURNA[2 - 1] = calc::TimeValue::FromHMS(7, 0);
    maria.T_HDIURNA = "08:00:00";
    maria.T_EXTRA = "01:30:00";
    maria.T_HNOTURNA = "07:00:00";
    maria.H_MENOR = "00:00:00";
    calc::CardRow souza;
    souza.NOME = "Souza; Filho";
    souza.MES = "Maio";
    souza.T_HNOTURNA = "52:30:00";
    return {{1, jose}, {2, maria}, {7, souza}};
}

class CardFiles : public testsupport::MainWindowTest {
protected:
    bool StartsWindow() const override { return false; }
    virtual bool StoresCards() const { return true; }

    void SetUp() override {
        // The user's documents folder, as the desktop names it.
        fs::create_directories(documents);
        std::ofstream(folder->ConfigHome() / "user-dirs.dirs")
            << "XDG_DOCUMENTS_DIR=\"" << documents.string() << "\"\n";
        fs::create_directories(chosen);
        {
            testsupport::RawDatabase db(folder->DatabaseFile());
            testsupport::storeCompany(db, testcards::kEmpresa);
            if (StoresCards()) {
                for (const auto& [controle, row] : storedCards()) {
                    testsupport::storeCard(db, controle, row);
                }
            }
        }
        StartWindow();
        Click(ui().btnec);
        ASSERT_EQ(ui().pgctl->currentWidget(), ui().tbsCalculo);
    }

    QMenu* Menu() const {
        return ui().DBGrid1->findChild<QMenu*>(QStringLiteral("DBGrid1Menu"));
    }

    // A right-click on the second row of the list, as the desktop delivers it to the window.
    QMenu* RightClickTheList() {
        QWidget* rows = ui().DBGrid1->viewport();
        const QPoint at =
            rows->mapTo(window.data(), QPoint(40, ui().DBGrid1->rowViewportPosition(1) + 5));
        QTest::mouseClick(window->windowHandle(), Qt::RightButton, {}, at);
        QApplication::processEvents();
        return Menu();
    }

    // A key on the list, which has the focus.
    QMenu* PressOnTheList(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        ui().DBGrid1->setFocus(Qt::TabFocusReason);
        QTest::keyClick(ui().DBGrid1, key, modifiers);
        QApplication::processEvents();
        return Menu();
    }

    // Picks an entry of the open menu with the arrow keys and Enter, the operator answering the
    // save dialog with `answer`.
    void Choose(QMenu* menu, Entry entry, const std::optional<fs::path>& answer) {
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(menu->isVisible());
        fakes.files.answer =
            answer ? std::optional<QString>(QString::fromStdString(answer->string()))
                   : std::nullopt;
        for (int i = 0; i <= entry; ++i) {
            QTest::keyClick(menu, Qt::Key_Down);
        }
        ASSERT_EQ(menu->activeAction()->text(), kCaptions[entry]);
        QTest::keyClick(menu, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_FALSE(menu->isVisible());
    }

    // One save dialog, opened in the documents folder on the given file name, without the busy
    // cursor.
    void ExpectTheDialog(const QString& title, const QString& fileName, const QString& filter) {
        ASSERT_EQ(fakes.files.asked.size(), 1u);
        const auto& asked = fakes.files.asked[0];
        EXPECT_EQ(asked.title, title);
        EXPECT_EQ(asked.suggested, QString::fromStdString(documents.string()) + "/" + fileName);
        EXPECT_EQ(asked.filter, filter);
        EXPECT_FALSE(asked.busyCursor);
    }

    // The file is in place, said so in the status bar, and nothing else was shown. The pointer
    // meets buttons with hints on its way back from the menu: the confirmation stays.
    void ExpectWritten(const fs::path& file, int cards) {
        EXPECT_TRUE(fakes.dialogs.shown.empty()) << fakes.dialogs.shown[0].text.toStdString();
        EXPECT_EQ(namesIn(chosen), std::vector<std::string>{file.filename().string()});
        const QString written = QStringLiteral("Arquivo gravado: %1 (%2 cartões)")
                                    .arg(QString::fromStdString(file.string()))
                                    .arg(cards);
        EXPECT_EQ(window->statusBar()->currentMessage(), written);
        for (QWidget* w : std::initializer_list<QWidget*>{ui().btnexcluir, ui().btnimprimir}) {
            QTest::mouseMove(w);
            QApplication::processEvents();
            EXPECT_EQ(window->statusBar()->currentMessage(), written)
                << w->objectName().toStdString();
        }
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }

    // A card being calculated: opened, named, not stored.
    void StartACard() {
        Click(ui().btnCalcF);
        TypeInto(ui().edtnomefunc, QStringLiteral("PENDENTE DA SILVA"));
        ASSERT_TRUE(window->qryFicha.Pending());
    }

    fs::path documents = folder->Root() / "Documentos";
    fs::path chosen = folder->Root() / "escolhida";
};

// The spreadsheet of cards through a right-click, while a card is being calculated: every
// stored card, cell by cell as stored, and the pending card neither blocks it nor is in it.
TEST_F(CardFiles, ARightClickExportsTheStoredCardsToASpreadsheet) {
    StartACard();
    QMenu* menu = RightClickTheList();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->isVisible());
    QStringList captions;
    for (QAction* action : menu->actions()) {
        captions << action->text();
    }
    // The files and the payroll summary (ui/PayrollSummary.cpp), then the time sheets
    // (ui/TimeSheets.cpp), then the office's rules, the register and the import, then the stored
    // cards' correction and the deleted cards, each group after a separator.
    EXPECT_EQ(captions, QStringList({kCaptions[0], kCaptions[1], kCaptions[2],
                                     QStringLiteral("Resumo para a folha (CSV)..."),
                                     QStringLiteral("Resumo para a folha (PDF)..."), QString(),
                                     QStringLiteral("Espelho de ponto (PDF)..."),
                                     QStringLiteral("Imprimir espelho de ponto..."), QString(),
                                     QStringLiteral("Regras de cálculo..."),
                                     QStringLiteral("Funcionários..."),
                                     QStringLiteral("Importar marcações do relógio (AFD)..."),
                                     QString(), QStringLiteral("Corrigir cartão..."),
                                     QStringLiteral("Cartões excluídos...")}));

    const fs::path file = chosen / "folha de março.csv";
    Choose(menu, ExportCards, file);

    ExpectTheDialog("Exportar para planilha (CSV)", "cartoes-2026-12.csv",
                    "Planilhas CSV (*.csv)");
    const Table expected = {
        {"Ficha", "Nome", "Mês", "Horas Trabalhadas", "Horas Extras", "Horas Noturnas",
         "Horas a Menor", "Horas Noturnas Reduzidas"},
        {"1", "José Antônio Conceição", "Março", "152:40:00", "08:05:00", "19:50:00", "00:00:00",
         "22:40"},
        {"2", "Maria \"Mariazinha\" D'Ávila", "Abril", "08:00:00", "01:30:00", "07:00:00",
         "00:00:00", "08:00"},
        {"7", "Souza; Filho", "Maio", "", "", "52:30:00", "", "60:00"},
    };
    EXPECT_EQ(csvCells(file), expected);
    ExpectWritten(file, 3);
    EXPECT_TRUE(window->qryFicha.Pending()) << "the card being calculated was dropped";
    EXPECT_EQ(ui().edtnomefunc->text(), "PENDENTE DA SILVA");
}

// The spreadsheet of days through the Menu key (Shift+F10 opens the same menu): one row per
// card and saved day.
TEST_F(CardFiles, TheMenuKeyExportsTheDaysToASpreadsheet) {
    QMenu* menu = PressOnTheList(Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());
    QTest::keyClick(menu, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(menu->isVisible());
    EXPECT_TRUE(fakes.files.asked.empty());

    const fs::path file = chosen / "dias.csv";
    Choose(PressOnTheList(Qt::Key_Menu), ExportDays, file);

    ExpectTheDialog("Exportar dias para planilha (CSV)", "cartoes-dias-2026-12.csv",
                    "Planilhas CSV (*.csv)");
    const std::string jose = "José Antônio Conceição";
    // Cards stored without their days kept: the daily hours and the times are empty.
    const std::vector<std::string> noInputs(5, "");
    Table expected = {
        {"Ficha", "Nome", "Mês", "Dia", "Horas Extras", "Horas Noturnas", "Horas Diárias",
         "Entrada 1", "Saída 1", "Entrada 2", "Saída 2"},
        {"1", jose, "Março", "2", "02:00:00", "01:30:00"},
        {"1", jose, "Março", "9", "", "00:45:00"},
        {"1", jose, "Março", "10", "", "07:00:00"},
        {"1", jose, "Março", "15", "01:10:00", ""},
        {"1", jose, "Março", "16", "", "02:15:00"},
        {"1", jose, "Março", "17", "00:50:00", ""},
        {"1", jose, "Março", "29", "03:05:00", ""},
        {"1", jose, "Março", "30", "", "05:00:00"},
        {"1", jose, "Março", "31", "01:00:00", "03:20:00"},
        {"2", "Maria \"Mariazinha\" D'Ávila", "Abril", "2", "01:30:00", "07:00:00"},
    };
    for (std::size_t row = 1; row < expected.size(); ++row) {
        expected[row].insert(expected[row].end(), noInputs.begin(), noInputs.end());
    }
    EXPECT_EQ(csvCells(file), expected);
    ExpectWritten(file, 3);
}

// "Salvar em PDF...": the pages a printer with a driver gets, with every stored card's name,
// month and totals under the company's name, and not the card being calculated.
TEST_F(CardFiles, SavesTheStoredCardsAsAPdfFile) {
    StartACard();
    const fs::path file = chosen / "cartões.pdf";
    Choose(RightClickTheList(), SaveAsPdf, file);

    ExpectTheDialog("Salvar em PDF", "cartoes-2026-12.pdf", "Documentos PDF (*.pdf)");
    ExpectWritten(file, 3);
    EXPECT_EQ(testsupport::pdfPageCount(file), 1);
    const std::string text = squeezed(testsupport::pdfText(file));
    std::size_t headings = 0;
    for (auto at = text.find(testcards::kEmpresa); at != std::string::npos;
         at = text.find(testcards::kEmpresa, at + 1)) {
        ++headings;
    }
    EXPECT_EQ(headings, 3u);
    for (const char* line : {
             "Nome: José Antônio Conceição mes de apuracao: Março\n",
             "Total de Horas Trabalhadas: 152:40:00 Total de Horas a Menor: 00:00:00\n",
             "Nome: Maria \"Mariazinha\" D'Ávila mes de apuracao: Abril\n",
             "Total de Horas Noturnas: 07:00:00 Total de Horas Extras: 01:30:00\n",
             "Nome: Souza; Filho mes de apuracao: Maio\n",
             "Total de Horas Noturnas: 52:30:00 Total de Horas Extras:",
         }) {
        EXPECT_NE(text.find(line), std::string::npos) << line << "\nnot in:\n" << text;
    }
    EXPECT_EQ(text.find("PENDENTE"), std::string::npos);
}

// Cancelling the dialog writes nothing and says nothing.
TEST_F(CardFiles, CancellingTheDialogWritesNothing) {
    Choose(RightClickTheList(), ExportCards, std::nullopt);
    EXPECT_EQ(fakes.files.asked.size(), 1u);
    EXPECT_TRUE(fakes.dialogs.shown.empty());
    EXPECT_TRUE(namesIn(chosen).empty());
    EXPECT_TRUE(namesIn(documents).empty());
}

// A folder that takes no file: the operator's message, and no file, whole or half-written.
TEST_F(CardFiles, AnUnwritableFolderGivesTheMessageAndNoFile) {
    for (const Entry entry : {SaveAsPdf, ExportCards}) {
        SCOPED_TRACE(kCaptions[entry]);
        fakes.dialogs.Clear();
        fakes.files.asked.clear();
        const fs::path file = chosen / (entry == SaveAsPdf ? "c.pdf" : "c.csv");
        {
            testsupport::ReadOnlyFile readOnly(chosen);
            Choose(RightClickTheList(), entry, file);
        }
        ASSERT_EQ(fakes.dialogs.shown.size(), 1u);
        const Box& box = fakes.dialogs.shown[0];
        EXPECT_EQ(box.kind, Box::Message);
        EXPECT_EQ(box.text, QStringLiteral("Não foi possível gravar o arquivo \"%1\".\rSem "
                                           "permissão para gravar nesta pasta.")
                                .arg(QString::fromStdString(file.string())));
        EXPECT_FALSE(box.busyCursor);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_TRUE(namesIn(chosen).empty());
    }
}

class CardFilesWithoutCards : public CardFiles {
protected:
    bool StoresCards() const override { return false; }
};

// With no stored card (and one being calculated) each entry says so, asks for no file and
// makes none.
TEST_F(CardFilesWithoutCards, SayThereIsNothingToSave) {
    StartACard();
    for (const Entry entry : {SaveAsPdf, ExportCards, ExportDays}) {
        SCOPED_TRACE(kCaptions[entry]);
        fakes.dialogs.Clear();
        Choose(RightClickTheList(), entry, chosen / "nada");
        ASSERT_EQ(fakes.dialogs.shown.size(), 1u);
        EXPECT_EQ(fakes.dialogs.shown[0].kind, Box::Message);
        EXPECT_EQ(fakes.dialogs.shown[0].text, kNoStoredCards);
    }
    EXPECT_TRUE(fakes.files.asked.empty());
    EXPECT_TRUE(namesIn(chosen).empty());
    EXPECT_TRUE(namesIn(documents).empty());
}

// Pictures of the menu and of the save dialog as the operator meets them, for a person to
// look at: <build>/screenshots/menu-da-lista.png and dialogo-salvar.png.
TEST_F(CardFiles, PicturesOfTheMenuAndTheSaveDialog) {
    const QString folder = QStringLiteral(DALVEK_SCREENSHOT_DIR);
    QDir().mkpath(folder);
    QMenu* menu = RightClickTheList();
    ASSERT_NE(menu, nullptr);
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Down);
    EXPECT_TRUE(window->grab().save(folder + "/lista-com-menu.png"));
    EXPECT_TRUE(menu->grab().save(folder + "/menu-da-lista.png"));
    QTest::keyClick(menu, Qt::Key_Escape);

    // Qt's own texts in Portuguese, as the program loads them.
    QTranslator qtTexts;
    ASSERT_TRUE(qtTexts.load(QLocale(QStringLiteral("pt_BR")), QStringLiteral("qtbase"),
                             QStringLiteral("_"),
                             QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
    QApplication::installTranslator(&qtTexts);
    const auto dialog = platform::QtFileDialogs::SaveDialog(
        window.data(), QStringLiteral("Exportar para planilha (CSV)"),
        QString::fromStdString((documents / "cartoes-2026-12.csv").string()),
        QStringLiteral("Planilhas CSV (*.csv)"));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->show();
    QApplication::processEvents();
    EXPECT_TRUE(dialog->grab().save(folder + "/dialogo-salvar.png"));
    QApplication::removeTranslator(&qtTexts);
}

}  // namespace
