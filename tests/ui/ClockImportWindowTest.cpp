// The register of employees and the import of a time clock's file through the real window: the
// card list's menu, the dialogs driven from the keyboard, the name field's completer, and the
// imported card compared with the same days typed on the calculation page.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <functional>

#include "AfdBuilder.h"
#include "data/StandardQueries.h"
#include "data/cards/EmployeeRegister.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/RawDatabase.h"
#include "tests/ui/CardSteps.h"

namespace {

namespace fs = std::filesystem;

// Both numbers carry valid check digits, which the register test relies on: it types the second
// one ending in 36 to be refused, then ending in 35 to be accepted.
constexpr const char* kCpfA = "52998224725";
constexpr const char* kCpfB = "11144477735";

// Creates the screenshot folder on demand, so a `save` into a fresh build directory does not fail
// for want of it.
QString shotPath(const QString& name) {
    QDir dir(QStringLiteral(DALVEK_SCREENSHOT_DIR));
    dir.mkpath(QStringLiteral("."));
    return dir.filePath(name + QStringLiteral(".png"));
}

// Finds a control by its object name at any depth below `parent`. A missing one is recorded with
// EXPECT, since ASSERT can only leave a function that returns void; the caller then gets null.
template <typename T>
T* child(QWidget* parent, const char* name) {
    T* found = parent->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

class ClockImportWindow : public testsupport::MainWindowTest {
  protected:
    // The base class comes first because it brings up the window whose button is clicked here. The
    // card list and its menu are used from the calculation page, so no test goes on without it.
    void SetUp() override {
        MainWindowTest::SetUp();
        Click(ui().btnec);
        ASSERT_EQ(ui().pgctl->currentWidget(), ui().tbsCalculo);
    }

    // Chooses an entry of the card list's menu; `inDialog` runs once the dialog it opens is up
    // (the entry returns only when the dialog is closed).
    void ChooseFromMenu(const QString& caption, std::function<void(QDialog&)> inDialog) {
        auto* menu = ui().DBGrid1->findChild<QMenu*>(QStringLiteral("DBGrid1Menu"));
        QAction* entry = nullptr;
        for (QAction* a : menu->actions()) {
            if (a->text() == caption) {
                entry = a;
            }
        }
        ASSERT_NE(entry, nullptr) << caption.toStdString();
        bool ran = false;
        // `trigger()` does not return while the dialog is open, so the steps have to run from
        // inside the dialog's own event loop. This timer fires there, every 5 ms, until it finds a
        // visible modal dialog.
        auto* watch = new QTimer(window);
        watch->setInterval(5);
        QObject::connect(watch, &QTimer::timeout, window, [&, watch] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr || !dialog->isVisible() || ran) {
                return;
            }
            // Set before the steps run: they process events themselves, and a further tick must
            // not start them a second time.
            ran = true;
            watch->stop();
            // The accelerators reach the active window only.
            dialog->activateWindow();
            QApplication::setActiveWindow(dialog);
            QApplication::processEvents();
            inDialog(*dialog);
            // An ASSERT that fails inside `inDialog` leaves only that function. Closing the dialog
            // here lets `trigger()` return even then, so the test ends instead of hanging.
            if (dialog->isVisible()) {
                dialog->reject();
            }
        });
        watch->start();
        entry->trigger();
        // The timer's slot holds references to this function's locals and must not outlive them.
        // If no dialog ever came up the timer is still running at this point.
        delete watch;
        EXPECT_TRUE(ran) << "the dialog was shown";
    }

    // An accelerator pressed where the focus is; `done` tells when the button it clicks did its
    // work (a button pressed by its letter is clicked a moment later).
    static void Accelerate(Qt::Key key, const std::function<bool()>& done) {
        QTest::keyClick(QApplication::focusWidget(), key, Qt::AltModifier);
        // The wait runs the event loop, which is what lets the delayed click arrive. A timeout is
        // recorded as a failure, and the steps after it still run.
        EXPECT_TRUE(QTest::qWaitFor(done, 5000)) << "Alt+" << QTest::toString(QKeySequence(key));
    }

    static void Key(QWidget* to, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(to, key, modifiers);
        QApplication::processEvents();
    }

    // A register of the test's own on the fixture's session: it seeds employees before a dialog
    // opens and reads back what the dialog stored, without going through the dialog's controls.
    data::EmployeeRegister employees{folder->Session(), data::kAliasHoras};
};

TEST_F(ClockImportWindow, TheRegisterFromTheKeyboard) {
    employees.Add([] {
        data::Employee e;
        e.nome = "Maria Souza";
        e.cpf = kCpfA;
        return e;
    }());
    ChooseFromMenu(QStringLiteral("Funcionários..."), [&](QDialog& d) {
        EXPECT_EQ(d.objectName(), QStringLiteral("dlgFuncionarios"));
        auto* grid = child<QTableWidget>(&d, "grdFuncionarios");
        EXPECT_EQ(grid->rowCount(), 1);
        auto* nome = child<QLineEdit>(&d, "edtNome");
        EXPECT_TRUE(nome->hasFocus());
        // The name is typed first and Tab leads to the CPF field, so the tab order is tested along
        // with the typing.
        TypeText(nome, QStringLiteral("Ana Lima"));
        Key(nome, Qt::Key_Tab);
        TypeText(QApplication::focusWidget(), QStringLiteral("111.444.777-36"));  // CPF, wrong
        Key(QApplication::focusWidget(), Qt::Key_Return);                         // "&Gravar"
        // Taking the texts also empties the list of boxes, so the check after the corrected number
        // sees only what the second attempt shows.
        EXPECT_EQ(fakes.dialogs.TakeTexts(),
                  QStringList{QStringLiteral("Os dígitos verificadores do CPF não conferem.")});
        auto* cpf = child<QLineEdit>(&d, "edtCpf");
        cpf->selectAll();
        TypeText(cpf, QStringLiteral("111.444.777-35"));
        Key(cpf, Qt::Key_Return);
        EXPECT_TRUE(fakes.dialogs.shown.empty())
            << fakes.dialogs.TakeTexts().join("|").toStdString();
        EXPECT_EQ(grid->rowCount(), 2);
        // The new employee comes before Maria in the list, and the number typed with dots and a
        // dash is shown as its eleven digits alone.
        EXPECT_EQ(grid->item(0, 0)->text(), QStringLiteral("Ana Lima"));
        EXPECT_EQ(grid->item(0, 1)->text(), QString::fromLatin1(kCpfB));
        EXPECT_TRUE(d.grab().save(shotPath("4-funcionarios")));

        // Maria chosen in the list, her daily hours changed, then removed after the question.
        grid->setFocus();
        // Ana is in row 0 and Maria in row 1, so one Down reaches Maria, and the edits must follow
        // the selected row.
        Key(grid, Qt::Key_Down);
        EXPECT_EQ(nome->text(), QStringLiteral("Maria Souza"));
        auto* diaria = child<QLineEdit>(&d, "edtDiaria");
        diaria->setFocus();
        diaria->selectAll();
        // Only the digits are typed; 0720 has to be stored as 7 hours and 20 minutes.
        TypeText(diaria, QStringLiteral("0720"));
        Key(diaria, Qt::Key_Return);
        EXPECT_EQ(employees.FindByPersonId(kCpfA)->diaria, calc::TimeValue::FromHMS(7, 20));
        // The answer is queued before the key because the question is asked and answered while the
        // button's click is being handled.
        fakes.dialogs.AnswerNext(true);
        Accelerate(Qt::Key_X, [&] { return grid->rowCount() == 1; });  // "E&xcluir"
        ASSERT_FALSE(fakes.dialogs.shown.empty());
        EXPECT_EQ(fakes.dialogs.shown.back().kind, testsupport::Box::Question);
        EXPECT_EQ(grid->rowCount(), 1);
        Key(&d, Qt::Key_Escape);
        EXPECT_FALSE(d.isVisible());
    });
    // Checked after the dialog has closed: the removal has reached the register, and a name is
    // found whatever its letter case.
    EXPECT_FALSE(employees.FindByPersonId(kCpfA));
    EXPECT_TRUE(employees.FindByName("ana lima"));
}

TEST_F(ClockImportWindow, TheNameFieldOffersTheRegistersNames) {
    data::Employee e;
    e.nome = "Maria Souza";
    e.cpf = kCpfA;
    employees.Add(e);
    e.nome = "Mário Lopes";
    e.cpf = kCpfB;
    employees.Add(e);
    Click(ui().btnCalcF);
    QLineEdit* nome = ui().edtnomefunc;
    ASSERT_TRUE(nome->hasFocus());
    QAbstractItemView* list = nome->completer()->popup();
    TypeText(nome, QStringLiteral("mar"));
    ASSERT_TRUE(list->isVisible());
    // Matching ignores case but not accents: "mar" offers "Maria Souza" and leaves out "Mário
    // Lopes".
    EXPECT_EQ(nome->completer()->completionCount(), 1);
    EXPECT_TRUE(list->window()->grab().save(shotPath("2c-nome-lista")));
    // Esc closes the list and keeps what was typed.
    Key(list, Qt::Key_Escape);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(nome->text(), QStringLiteral("mar"));
    EXPECT_TRUE(nome->hasFocus());
    // The list again: Down highlights the name, Enter takes it and moves on.
    Key(nome, Qt::Key_I);
    ASSERT_TRUE(list->isVisible());
    Key(list, Qt::Key_Down);
    Key(list, Qt::Key_Return);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(nome->text(), QStringLiteral("Maria Souza"));
    // The window takes the keys back from the closed list once the desktop says so.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Focus() == ui().cbxmes; }, 2000));
    // Any other name is taken as typed.
    RunQueuedCalls();
    // An open month list would take the keys meant for the name field, so it is closed before
    // typing there.
    ui().cbxmes->hidePopup();
    // Shares "Mar" with a registered name and parts from it at the "c", so the list must be gone
    // by the end, and Enter must not replace the text with a suggestion.
    TypeInto(nome, QStringLiteral("Marcelo Novo"));
    EXPECT_FALSE(list->isVisible());
    PressEnter();
    EXPECT_EQ(nome->text(), QStringLiteral("Marcelo Novo"));
}

// A 595 file of March 2021: Ana works a split day, a night across midnight, a day with a
// duplicate and a day with a punch only; Bruno, who is not in the register, one day.
fs::path writeMarchFile(const fs::path& path) {
    afdtest::AfdBuilder b(timeclock::Layout::Portaria595);
    const std::string a = afdtest::cpfIn1510Field(kCpfA);
    const std::string bb = afdtest::cpfIn1510Field(kCpfB);
    b.employee('I', bb, "BRUNO LIMA");
    // Each entry is day, hour, minute. The 22:00 of day 2 pairs with the 05:00 of day 3, day 4 has
    // 12:00 twice, and day 5 has a single punch.
    const int punches[][3] = {{1, 7, 0},  {1, 11, 0}, {1, 17, 0},  {1, 21, 0},
                              {2, 22, 0}, {3, 5, 0},  {4, 8, 0},   {4, 12, 0},
                              {4, 12, 0}, {4, 13, 0}, {4, 18, 30}, {5, 8, 0}};
    for (const auto& p : punches) {
        b.punch({2021, 3, p[0], p[1], p[2]}, a);
    }
    for (const int h : {8, 12, 13, 16}) {
        b.punch({2021, 3, 1, h, 0}, bb);
    }
    b.trailer();
    return b.write(path);
}

TEST_F(ClockImportWindow, ImportsAMonthAsTheSameCardsTypedDaysGive) {
    data::Employee ana;
    ana.nome = "Ana Pereira";
    ana.cpf = kCpfA;
    ana.diaria = calc::TimeValue::FromHMS(8, 0);
    employees.Add(ana);
    const fs::path afd = writeMarchFile(folder->Root() / "afd.txt");
    const fs::path reportFile = folder->Root() / "relatorio.txt";
    // Both answers are set before the menu entry is chosen: the first is the file to import, the
    // second is where the report is saved later on.
    fakes.files.openAnswer = QString::fromStdString(afd.string());
    fakes.files.answer = QString::fromStdString(reportFile.string());

    ChooseFromMenu(QStringLiteral("Importar marcações do relógio (AFD)..."), [&](QDialog& d) {
        EXPECT_EQ(d.objectName(), QStringLiteral("dlgImportarAfd"));
        EXPECT_TRUE(
            child<QLabel>(&d, "lblResumo")->text().contains(QStringLiteral("Portaria 595")));
        EXPECT_EQ(child<QComboBox>(&d, "cbxMesImportar")->currentText(),
                  QStringLiteral("Março de 2021"));
        auto* people = child<QTableWidget>(&d, "grdFuncionariosAfd");
        ASSERT_EQ(people->rowCount(), 2);
        EXPECT_EQ(people->item(1, 1)->text(), QStringLiteral("Ana Pereira"));  // the register's
        EXPECT_EQ(people->item(0, 1)->text(), QStringLiteral("BRUNO LIMA"));   // the file's
        EXPECT_EQ(people->item(0, 4)->text(), QStringLiteral("será incluído"));
        // Bruno's name changed from the keyboard, his daily hours too.
        people->setCurrentCell(0, 1);
        people->setFocus();
        Key(people, Qt::Key_F2);
        // After F2 the focus is in the cell's editor. Its text is replaced whole through the
        // property, and the Tab or Enter that follows commits it to the cell.
        QApplication::focusWidget()->setProperty("text", QStringLiteral("Bruno Lima"));
        Key(QApplication::focusWidget(), Qt::Key_Tab);
        people->setCurrentCell(0, 2);
        Key(people, Qt::Key_F2);
        QApplication::focusWidget()->setProperty("text", QStringLiteral("06:00"));
        Key(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_TRUE(d.grab().save(shotPath("5a-importar-arquivo")));
        auto* preview = child<QTreeWidget>(&d, "treePrevia");
        Accelerate(Qt::Key_A, [&] { return preview->isVisible(); });  // "&Avançar >"
        ASSERT_TRUE(fakes.dialogs.shown.empty())
            << fakes.dialogs.TakeTexts().join("|").toStdString();

        ASSERT_EQ(preview->topLevelItemCount(), 2);
        QTreeWidgetItem* anaDays = preview->topLevelItem(1);
        // Five dates have punches but only four rows appear: the 05:00 of day 3 closes the night
        // begun on day 2. Days 1, 2 and 4 go into the card and day 5 stays out.
        EXPECT_EQ(anaDays->text(0), QStringLiteral("Ana Pereira (%1): 3 no cartão, 1 de fora")
                                        .arg(QString::fromLatin1(kCpfA)));
        ASSERT_EQ(anaDays->childCount(), 4);
        // From 22:00 to 05:00 is 7 hours, counted on the day the shift began.
        EXPECT_EQ(anaDays->child(1)->text(6), QStringLiteral("07:00"));  // the night's hours
        EXPECT_EQ(anaDays->child(3)->text(9), QStringLiteral("marcação ímpar: fica de fora"));
        EXPECT_EQ(preview->topLevelItem(0)->child(0)->text(9), QStringLiteral("ok"));
        const QString leftOut = child<QPlainTextEdit>(&d, "txtDeFora")->toPlainText();
        EXPECT_TRUE(leftOut.contains(QStringLiteral("04/03/2021: marcação das 12:00 repetida")))
            << leftOut.toStdString();
        // No card was saved before this import, so none can be listed as already there.
        EXPECT_EQ(child<QTableWidget>(&d, "grdJaGravados")->rowCount(), 0);
        EXPECT_TRUE(d.grab().save(shotPath("5b-importar-previa")));
        auto* report = child<QPlainTextEdit>(&d, "txtRelatorio");
        Accelerate(Qt::Key_I, [&] { return report->isVisible(); });  // "&Importar"
        ASSERT_TRUE(fakes.dialogs.shown.empty())
            << fakes.dialogs.TakeTexts().join("|").toStdString();

        const QString text = report->toPlainText();
        // The report and the register must carry the name and hours edited in the table, not the
        // "BRUNO LIMA" of the file.
        EXPECT_TRUE(text.contains(QStringLiteral("Cartão 1: Bruno Lima, Março de 2021, 1 dia")))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Cartão 2: Ana Pereira, Março de 2021, 3 dias")));
        EXPECT_TRUE(text.contains(QStringLiteral("Bruno Lima: incluído no cadastro")));
        EXPECT_TRUE(d.grab().save(shotPath("5c-importar-relatorio")));
        Accelerate(Qt::Key_S, [&] { return fs::exists(reportFile); });  // "&Salvar relatório..."
        Key(QApplication::focusWidget(), Qt::Key_Return);               // "&Fechar"
        EXPECT_TRUE(QTest::qWaitFor([&] { return !d.isVisible(); }, 5000));
    });
    std::ifstream saved(reportFile);
    EXPECT_TRUE(saved.good()) << "the report saved";
    // The count comes from the window's own query, so the card list must have been refreshed after
    // the import.
    EXPECT_EQ(window->qryFicha2.RecordCount(), 2) << "the list read again";
    const std::optional<data::Employee> bruno = employees.FindByPersonId(kCpfB);
    ASSERT_TRUE(bruno) << "added to the register";
    EXPECT_EQ(bruno->nome, "Bruno Lima");
    EXPECT_EQ(bruno->diaria, calc::TimeValue::FromHMS(6, 0));

    // The same days typed through the window give the same card.
    cardsteps::openCard(*window, QStringLiteral("Ana Pereira"), 2);
    // The days the import accepted, with the punches as they should have been paired: the night
    // fills the first pair and leaves the second at 00:00, day 4 has its repeated 12:00 once, and
    // day 5 is absent.
    const cardsteps::Day days[] = {{1, "08:00", "07:00", "11:00", "17:00", "21:00"},
                                   {2, "08:00", "22:00", "05:00", "00:00", "00:00"},
                                   {4, "08:00", "08:00", "12:00", "13:00", "18:30"}};
    for (std::size_t i = 0; i < std::size(days); ++i) {
        cardsteps::saveDay(*window, fakes.dialogs, days[i], i == 0);
    }
    Click(ui().btnFinalC);
    fakes.dialogs.Clear();
    testsupport::RawDatabase db(folder->DatabaseFile());
    // The two rows differ in CONTROLE by the way they are selected, so that column is kept out of
    // the comparison; every other column has to agree.
    EXPECT_EQ(db.Row("SELECT * FROM FICHA WHERE CONTROLE = 3", "CONTROLE"),
              db.Row("SELECT * FROM FICHA WHERE CONTROLE = 2", "CONTROLE"));
    EXPECT_EQ(db.Text("SELECT CPF_PIS FROM CARTAO WHERE CONTROLE = 2"), kCpfA);
    // Typed under a name of the register, the card keeps its employee's number too.
    EXPECT_EQ(db.Text("SELECT CPF_PIS FROM CARTAO WHERE CONTROLE = 3"), kCpfA);
    // Day 4 used records 8 (08:00), 9 (12:00), 11 (13:00) and 12 (18:30). Number 10 is the
    // repeated 12:00, which was dropped.
    EXPECT_EQ(db.Text("SELECT NSR FROM CARTAO_DIA WHERE CONTROLE = 2 AND DIA = 4"), "8,9,11,12");
}

TEST_F(ClockImportWindow, AFileThatIsNoAfdGetsAMessage) {
    const fs::path notAfd = folder->Root() / "notas.txt";
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the import opens it.
    std::ofstream(notAfd) << "Lista de compras\r\nleite\r\n";
    fakes.files.openAnswer = QString::fromStdString(notAfd.string());
    auto* menu = ui().DBGrid1->findChild<QMenu*>(QStringLiteral("DBGrid1Menu"));
    // The entry is triggered directly because `ChooseFromMenu` fails when no dialog appears, and
    // here none should: the call returns after the message alone.
    for (QAction* a : menu->actions()) {
        if (a->text() == QStringLiteral("Importar marcações do relógio (AFD)...")) {
            a->trigger();
        }
    }
    // Exactly one box with some text, one file asked for, and no import dialog left open behind
    // it.
    ASSERT_EQ(fakes.dialogs.shown.size(), 1u);
    EXPECT_FALSE(fakes.dialogs.shown[0].text.isEmpty());
    EXPECT_EQ(fakes.files.opened.size(), 1u);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace
