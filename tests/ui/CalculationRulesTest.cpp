// "Regras de cálculo..." of the card list's menu through the real window, on both engines: the
// dialog driven from the keyboard, every option and holiday stored for the whole office, bad
// dates refused, and a failed read or save told without losing what the operator set.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTreeWidget>
#include <filesystem>
#include <memory>
#include <string>

#include "data/Session.h"
#include "data/StandardQueries.h"
#include "data/cards/OfficeRules.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/RawDatabase.h"
#include "tests/support/pg/EngineFolder.h"
#include "tests/support/pg/PgServer.h"
#include "tests/support/pg/RawServer.h"
#include "ui/URegras.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Engine;

// Compared as a whole with the text of the menu's active entry, so the three dots and the accent
// must match the menu exactly.
const QString kMenuEntry = QStringLiteral("Regras de cálculo...");

// Each test runs once per engine. SetUp puts the tables on that engine and opens the calculation
// page; OpenTheDialog brings up the dialog as the operator would; Alt, Key and Type send keys to
// the widget with the focus, so a wrong focus shows up as a failure. What was saved is judged by
// Stored(), which reads the database through another session, and not by what the dialog shows.
class CalculationRules : public testsupport::MainWindowTest,
                         public ::testing::WithParamInterface<Engine> {
  protected:
    // SetUp starts the window itself, once the tables are in the engine under test.
    bool StartsWindow() const override { return false; }

    void SetUp() override {
        // The tables go to the server first and the local file is removed after that. With the
        // file gone, a server run cannot pass by working on the SQLite tables.
        if (GetParam() == Engine::Server) {
            server = std::make_unique<testsupport::PgServer>();
            conninfo = testsupport::putTablesOnServer(*server, folder->DataFolder());
            fs::remove(folder->DatabaseFile());
        }
        // The list with the menu is on the page btnec opens. A failed ASSERT here keeps the test's
        // body from running on the wrong page.
        StartWindow();
        Click(ui().btnec);
        ASSERT_EQ(ui().pgctl->currentWidget(), ui().tbsCalculo);
    }

    // Runs statements on the tables from outside the program.
    void Raw(const std::string& sql) {
        // A null server means the SQLite run. Either connection is a temporary that ends with its
        // statement, so none stays open beside the program's own.
        if (server) {
            testsupport::RawServer(conninfo).Exec(sql);
        } else {
            testsupport::RawDatabase(folder->DatabaseFile()).Exec(sql);
        }
    }

    // The rules as another computer reads them, through a session of its own.
    data::OfficeRules Stored() {
        // A new session at each call: the answer comes from the tables and owes nothing to what
        // the window's session may hold in memory.
        data::Session other(folder->AliasFile());
        return data::readOfficeRules(other, data::kAliasHoras);
    }

    // The menu's entry chosen from the keyboard (Shift+F10 on the list, the arrows, Enter); the
    // dialog it opened.
    TfrmRegras* OpenTheDialog() {
        // The key goes to the list, so the list takes the focus first, as it has when the operator
        // presses Shift+F10 there.
        ui().DBGrid1->setFocus(Qt::TabFocusReason);
        QTest::keyClick(ui().DBGrid1, Qt::Key_F10, Qt::ShiftModifier);
        QApplication::processEvents();
        auto* menu = ui().DBGrid1->findChild<QMenu*>(QStringLiteral("DBGrid1Menu"));
        EXPECT_TRUE(menu != nullptr && menu->isVisible());
        // ASSERT_* cannot be used in a function that returns a value, so after the recorded
        // failure the null menu is turned away by hand.
        if (menu == nullptr) {
            return nullptr;
        }
        // Presses Down until the wanted entry is active, and not at all if it already is. The
        // limit of 20 keeps a missing or renamed entry from looping for ever; the check after the
        // loop then reports it.
        for (int i = 0;
             i < 20 && !(menu->activeAction() && menu->activeAction()->text() == kMenuEntry); ++i) {
            QTest::keyClick(menu, Qt::Key_Down);
        }
        EXPECT_EQ(menu->activeAction()->text(), kMenuEntry);
        QTest::keyClick(menu, Qt::Key_Return);
        // Enter must not block while the dialog is open, or the tests could not go on to drive it.
        // The result is null when no dialog opened, which the failed-read test expects.
        QApplication::processEvents();
        return Dialog();
    }

    // Looks the dialog up by object name at each call. A dialog merely hidden would still be
    // found, so null means that it was destroyed or was not opened.
    TfrmRegras* Dialog() const {
        return window->findChild<TfrmRegras*>(QStringLiteral("frmRegras"));
    }
    // Finds a control by its object name and type. If it is missing or of another type, the
    // failure names it and the null still goes back to the caller.
    template <typename T>
    T* In(TfrmRegras* dialog, const char* name) const {
        T* control = dialog->findChild<T*>(QString::fromUtf8(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }

    // Alt and a letter in the dialog, as the operator presses them.
    static void Alt(QWidget* dialog, Qt::Key key) {
        // The key goes to the focused widget, or to the dialog when nothing has the focus. A
        // button's Alt letter clicks it with a short delay, so callers wait with qWaitFor for the
        // effect instead of reading it at once.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : dialog, key,
                        Qt::AltModifier);
        QApplication::processEvents();
    }
    // Unlike Alt, this has no widget to fall back on: something must have the focus when it is
    // called.
    static void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        QApplication::processEvents();
    }
    static void Type(const QString& text) {
        TypeText(QApplication::focusWidget(), text);
        QApplication::processEvents();
    }

    // Set only in the server run, where it also tells Raw which engine to use. It is held by the
    // fixture because the window and Stored() need the server until the test ends.
    std::unique_ptr<testsupport::PgServer> server;
    std::string conninfo;
};

QString shotPath(const QString& name) {
    QDir dir(QStringLiteral(DALVEK_SCREENSHOT_DIR));
    // Creates the folder itself, with its parents, when it does not exist yet; saving an image
    // would not create it.
    dir.mkpath(QStringLiteral("."));
    return dir.filePath(name + QStringLiteral(".png"));
}

// Each row of a list, its columns joined by "|".
QStringList rows(const QTreeWidget* list) {
    // Rows stay in the order shown, so comparing the whole list checks the sorting too. On the
    // result, contains() wants a complete row such as "21/04|Terça-feira|Tiradentes"; tests that
    // look for part of a row join the rows first.
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QStringList cells;
        for (int c = 0; c < list->columnCount(); ++c) {
            cells << list->topLevelItem(i)->text(c);
        }
        out << cells.join('|');
    }
    return out;
}

// Every option and movable day, with its Alt letter and its checkbox.
struct OptionKey {
    Qt::Key key;
    const char* box;
    // A pointer to member, so that one row of the table leads both to the checkbox on the screen
    // and to the setting it stands for.
    bool rules::Options::*field;
};
// A letter must be used once in the dialog, counting also A, C, D, I, M and S, which the tests
// press for other controls: with a shared letter Qt only moves the focus between the controls and
// clicks none.
constexpr OptionKey kOptionKeys[] = {
    {Qt::Key_O, "chkDomingos100", &rules::Options::sundaysAndHolidaysAt100},
    {Qt::Key_X, "chkReflexoDsr", &rules::Options::dsrReflex},
    {Qt::Key_T, "chkTolerancia", &rules::Options::tolerance},
    {Qt::Key_P, "chkProrrogacao", &rules::Options::nightExtension},
    {Qt::Key_U, "chkHoraReduzida", &rules::Options::reducedNightHour},
    {Qt::Key_L, "chkAlertas", &rules::Options::alerts},
    {Qt::Key_G, "chkCarnavalSegunda", &rules::Options::carnivalMonday},
    {Qt::Key_R, "chkCarnavalTerca", &rules::Options::carnivalTuesday},
    {Qt::Key_Z, "chkCinzas", &rules::Options::ashWednesday},
    {Qt::Key_F, "chkSextaSanta", &rules::Options::goodFriday},
    {Qt::Key_H, "chkCorpusChristi", &rules::Options::corpusChristi},
};

// The dialog opens from the menu, modal to the window, on the stored rules (never saved: the
// defaults); each option set with its Alt letter and "&Salvar" (Alt+S) is stored for the whole
// office, shows checked the next time and is turned off the same way.
TEST_P(CalculationRules, EveryOptionIsStoredForTheOfficeFromTheKeyboard) {
    {
        TfrmRegras* dialog = OpenTheDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->windowTitle(), "Regras de cálculo");
        EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
        EXPECT_EQ(Focus(), In<QCheckBox>(dialog, "chkDomingos100"));
        // Nothing has been saved yet, so each box must show the default of its own option.
        for (const OptionKey& o : kOptionKeys) {
            EXPECT_EQ(In<QCheckBox>(dialog, o.box)->isChecked(), rules::Options{}.*o.field)
                << o.box;
        }
        // Stated on its own because the loop above only compares with the defaults and would
        // follow them if this one were switched off.
        EXPECT_TRUE(In<QCheckBox>(dialog, "chkSextaSanta")->isChecked());
        Key(Qt::Key_Escape);
        // Waits for the old dialog to be destroyed; otherwise the next lookup by name could find
        // it instead of the new one.
        ASSERT_TRUE(QTest::qWaitFor([&] { return Dialog() == nullptr; }));
    }
    for (const OptionKey& o : kOptionKeys) {
        SCOPED_TRACE(o.box);
        data::OfficeRules expected;
        // The defaults with this one option turned over. The second round puts it back, so the
        // next option starts from the defaults again.
        expected.options.*o.field = !(expected.options.*o.field);
        // True is the round that leaves the default, which is not always the one that ticks the
        // box. For chkSextaSanta, on by default, the first round opens it checked and stores it
        // off; the second opens it unchecked and stores it on.
        for (const bool setting : {true, false}) {
            // A QPointer turns null when the dialog is destroyed, which is how the test sees that
            // the save closed it; a plain pointer would be left dangling.
            QPointer<TfrmRegras> dialog = OpenTheDialog();
            ASSERT_NE(dialog, nullptr);
            QCheckBox* box = In<QCheckBox>(dialog, o.box);
            EXPECT_EQ(box->isChecked(),
                      (setting ? data::OfficeRules{} : expected).options.*o.field);
            // Taken before the key, since the click comes a little later and the wait needs a
            // value to see changed.
            const bool before = box->isChecked();
            Alt(dialog, o.key);
            ASSERT_TRUE(QTest::qWaitFor([&] { return box->isChecked() != before; }));
            EXPECT_EQ(Focus(), box);
            Alt(dialog, Qt::Key_S);
            ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }));
            EXPECT_TRUE(fakes.dialogs.shown.empty())
                << fakes.dialogs.TakeTexts().join('|').toStdString();
            EXPECT_EQ(window->statusBar()->currentMessage(), "Regras de cálculo gravadas.");
            // The whole rules are compared, so a second option or a holiday changed along with the
            // chosen one fails as well.
            EXPECT_EQ(Stored(), setting ? expected : data::OfficeRules{});
        }
    }
}

// The holidays of the year chosen, as the rules being set keep them: the national ones (20
// November from 2024 on), the movable days with their dates, the office's own; Esc keeps
// nothing of what was changed.
TEST_P(CalculationRules, TheYearsHolidaysFollowTheYearAndTheMovableDays) {
    TfrmRegras* dialog = OpenTheDialog();
    ASSERT_NE(dialog, nullptr);
    auto* list = In<QTreeWidget>(dialog, "lstFeriados");
    EXPECT_EQ(In<QSpinBox>(dialog, "edtAno")->value(), 2026);  // the clock's year
    // Easter of 2026 is 5 April, which puts Good Friday on 03/04 and Corpus Christi, 60 days after
    // Easter, on 04/06. Of the movable days only Good Friday is in the list, the others being off
    // by default.
    EXPECT_EQ(rows(list),
              QStringList({"01/01|Quinta-feira|Confraternização Universal",
                           "03/04|Sexta-feira|Sexta-feira Santa", "21/04|Terça-feira|Tiradentes",
                           "01/05|Sexta-feira|Dia do Trabalho",
                           "07/09|Segunda-feira|Independência do Brasil",
                           "12/10|Segunda-feira|Nossa Senhora Aparecida",
                           "02/11|Segunda-feira|Finados", "15/11|Domingo|Proclamação da República",
                           "20/11|Sexta-feira|Dia Nacional de Zumbi e da Consciência Negra",
                           "25/12|Sexta-feira|Natal"}));
    // The ampersand belongs to the text and marks the Alt letter. The date is in the label whether
    // the day is turned on or not, as Corpus Christi shows.
    EXPECT_EQ(In<QCheckBox>(dialog, "chkSextaSanta")->text(), "Sexta-&feira Santa, 03/04");
    EXPECT_EQ(In<QCheckBox>(dialog, "chkCorpusChristi")->text(),
              "Corpus C&hristi, 04/06 (ponto facultativo)");

    Alt(dialog, Qt::Key_A);
    EXPECT_EQ(Focus(), In<QSpinBox>(dialog, "edtAno"));
    // Selects the year shown, so that the digits typed replace it instead of being added to it.
    Key(Qt::Key_A, Qt::ControlModifier);
    Type("2023");
    // Searched in the joined text, so 20/11 is found missing under whatever description. Easter of
    // 2023 is 9 April, hence Good Friday on 07/04.
    EXPECT_FALSE(rows(list).join('\n').contains("20/11")) << rows(list).join('\n').toStdString();
    EXPECT_TRUE(rows(list).contains("07/04|Sexta-feira|Sexta-feira Santa"));

    // 2028: the Tuesday of Carnival is 29 February, a holiday once turned on; Good Friday off.
    Key(Qt::Key_A, Qt::ControlModifier);
    Type("2028");
    auto* tuesday = In<QCheckBox>(dialog, "chkCarnavalTerca");
    // Easter of 2028 is 16 April and the Tuesday of Carnival comes 47 days before it, on 29/02.
    // The label follows the year at once, while the list gains the row only when the box is
    // ticked.
    EXPECT_EQ(tuesday->text(), "Carnaval (te&rça-feira), 29/02 (ponto facultativo)");
    EXPECT_FALSE(rows(list).contains("29/02|Terça-feira|Carnaval"));
    Alt(dialog, Qt::Key_R);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tuesday->isChecked(); }));
    EXPECT_TRUE(rows(list).contains("29/02|Terça-feira|Carnaval"));
    Alt(dialog, Qt::Key_F);
    // Nine national holidays and Good Friday make 10 rows; Carnival made them 11, and without Good
    // Friday they are 10 again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows(list).size() == 10; }));
    EXPECT_FALSE(rows(list).join('\n').contains("Sexta-feira Santa"));

    // Taken while the dialog still exists, because the plain pointer cannot tell when Esc has
    // destroyed it.
    QPointer<TfrmRegras> open = dialog;
    Key(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return open.isNull(); }));
    EXPECT_EQ(Stored(), data::OfficeRules{});
    EXPECT_NE(window->statusBar()->currentMessage(), "Regras de cálculo gravadas.");
}

// The office's dates typed from the keyboard (Enter moves on, Space includes), refused with the
// calendar's sentence and the field to mend selected, removed with Delete, and stored in date
// order for every computer.
TEST_P(CalculationRules, OfficeDatesAreIncludedRemovedAndBadOnesRefused) {
    QPointer<TfrmRegras> dialog = OpenTheDialog();
    ASSERT_NE(dialog, nullptr);
    // These pointers are good only while this dialog is open. After the save closes it, the ones
    // used again are looked up in the new dialog.
    auto* dates = In<QTreeWidget>(dialog, "lstDatas");
    auto* date = In<QLineEdit>(dialog, "edtData");
    auto* description = In<QLineEdit>(dialog, "edtDescricao");
    auto* remove = In<QPushButton>(dialog, "btnRemoverData");
    EXPECT_FALSE(remove->isEnabled());

    Alt(dialog, Qt::Key_D);
    EXPECT_EQ(Focus(), date);
    Type("25/1");
    PressEnter();
    EXPECT_EQ(Focus(), description);
    Type("Aniversário da cidade");
    PressEnter();
    EXPECT_EQ(Focus(), In<QPushButton>(dialog, "btnIncluirData"));
    // Space presses the button; Enter would only move the focus on.
    Key(Qt::Key_Space);
    // The day typed as 25/1 is listed with two digits for the month.
    EXPECT_EQ(rows(dates), QStringList{"25/01|Aniversário da cidade"});
    EXPECT_TRUE(fakes.dialogs.shown.empty());
    EXPECT_EQ(Focus(), date);
    EXPECT_TRUE(date->text().isEmpty());
    EXPECT_TRUE(description->text().isEmpty());
    EXPECT_TRUE(remove->isEnabled());
    // The office's date also enters the list of the year, with its weekday in 2026 and the mark
    // that tells it from the national ones.
    EXPECT_TRUE(rows(In<QTreeWidget>(dialog, "lstFeriados"))
                    .contains("25/01|Domingo|Aniversário da cidade (escritório)"));

    // Each row is tried with 25/01 already listed for every year, which is why 25/01 and
    // 25/01/2027 are both refused, with different sentences. 2027 is no leap year, and a
    // description of blanks counts as empty.
    const struct {
        const char* date;
        const char* description;
        const char* told;
        // Which field the refusal must send the operator back to: the date, or the description
        // when the date itself is good.
        bool dateToMend;
    } refused[] = {
        {"31/04", "Feriado", "A data 31/04 não existe.", true},
        {"29/02/2027", "Feriado", "A data 29/02/2027 não existe.", true},
        {"25/01", "Outra vez", "O feriado de 25/01 já está na lista.", true},
        {"25/01/2027", "Outra vez", "O dia 25/01 já está na lista como feriado de todos os anos.",
         true},
        {"25/12", "Natal", "O dia 25/12 já é feriado nacional (Natal).", true},
        {"24-06", "São João",
         "Digite a data como dd/mm (feriado de todos os anos) ou dd/mm/aaaa (só naquele ano).",
         true},
        {"24/06", "   ", "Digite a descrição do feriado.", false},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.date);
        // Both fields are set outright, so nothing left by the refusal before can mix with this
        // case.
        date->setText(QString::fromUtf8(r.date));
        description->setText(QString::fromUtf8(r.description));
        Alt(dialog, Qt::Key_I);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !fakes.dialogs.shown.empty(); }));
        // TakeTexts also empties the list of messages, so the wait in the next round is for its
        // own message.
        EXPECT_EQ(fakes.dialogs.TakeTexts(), QStringList{QString::fromUtf8(r.told)});
        QLineEdit* mend = r.dateToMend ? date : description;
        EXPECT_EQ(Focus(), mend);
        // The whole field is selected, so that typing replaces the refused text.
        EXPECT_EQ(mend->selectedText(), mend->text());
        EXPECT_EQ(rows(dates), QStringList{"25/01|Aniversário da cidade"});
    }

    // A one-digit day and month and blanks around the date are accepted. An inclusion that worked
    // is recognised below by the date field going empty, for a refused date stays in its field.
    for (const auto& [typed, words] : {std::pair{"9/7/2026", "Revolução Constitucionalista"},
                                       std::pair{" 20/01 ", "São Sebastião"}}) {
        date->setText(QString::fromUtf8(typed));
        description->setText(QString::fromUtf8(words));
        Alt(dialog, Qt::Key_I);
        ASSERT_TRUE(QTest::qWaitFor([&] { return date->text().isEmpty(); }));
    }
    EXPECT_TRUE(fakes.dialogs.shown.empty()) << fakes.dialogs.TakeTexts().join('|').toStdString();
    // The order is that of the calendar and not of typing: 9 July was included before 20 January
    // and comes last.
    EXPECT_EQ(rows(dates), QStringList({"20/01|São Sebastião", "25/01|Aniversário da cidade",
                                        "09/07/2026|Revolução Constitucionalista"}));

    // The second one removed with Delete in the list, the next one chosen.
    dates->setFocus(Qt::TabFocusReason);
    // Home and Down lead to the second row, 25/01. After Delete the row that followed it has index
    // 1 and is the current one.
    Key(Qt::Key_Home);
    Key(Qt::Key_Down);
    Key(Qt::Key_Delete);
    EXPECT_EQ(rows(dates),
              QStringList({"20/01|São Sebastião", "09/07/2026|Revolução Constitucionalista"}));
    EXPECT_EQ(dates->currentItem(), dates->topLevelItem(1));

    Alt(dialog, Qt::Key_S);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }));
    data::OfficeRules expected;
    // Day, month, year and description; no year means every year. The comparison counts the order,
    // so the dates must be stored sorted.
    expected.holidays = {{20, 1, std::nullopt, "São Sebastião"},
                         {9, 7, 2026, "Revolução Constitucionalista"}};
    EXPECT_EQ(Stored(), expected);

    // The next time they are listed; Alt+M removes the chosen one, and removing the last leaves
    // Remover off and the date to type next.
    dialog = OpenTheDialog();
    ASSERT_NE(dialog, nullptr);
    dates = In<QTreeWidget>(dialog, "lstDatas");
    remove = In<QPushButton>(dialog, "btnRemoverData");
    EXPECT_EQ(rows(dates),
              QStringList({"20/01|São Sebastião", "09/07/2026|Revolução Constitucionalista"}));
    // Two rows become one, then none. No row is chosen by hand first: the dialog must open with
    // one current and choose another after the first removal.
    for (int left : {1, 0}) {
        Alt(dialog, Qt::Key_M);
        ASSERT_TRUE(QTest::qWaitFor([&] { return dates->topLevelItemCount() == left; }));
    }
    EXPECT_FALSE(remove->isEnabled());
    EXPECT_EQ(Focus(), In<QLineEdit>(dialog, "edtData"));
    Alt(dialog, Qt::Key_S);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }));
    // Saving an empty list must also take the earlier dates out of the database.
    EXPECT_EQ(Stored(), data::OfficeRules{});
}

// A date typed and not included is not lost at "Salvar": the dialog says so and saves nothing.
TEST_P(CalculationRules, ADateTypedButNotIncludedStopsTheSave) {
    QPointer<TfrmRegras> dialog = OpenTheDialog();
    ASSERT_NE(dialog, nullptr);
    In<QLineEdit>(dialog, "edtData")->setText("08/12");
    In<QLineEdit>(dialog, "edtDescricao")->setText("Imaculada Conceição");
    Alt(dialog, Qt::Key_S);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fakes.dialogs.shown.empty(); }));
    // The "\r" is the line break of the message. The text is compared whole because it tells the
    // operator the two ways out.
    EXPECT_EQ(fakes.dialogs.TakeTexts(),
              QStringList{"A data digitada ainda não está na lista dos feriados do escritório.\r"
                          "Clique em \"Incluir\" para incluí-la, ou apague a data e a descrição, "
                          "e clique em \"Salvar\" de novo."});
    EXPECT_FALSE(dialog.isNull());
    EXPECT_EQ(Focus(), In<QLineEdit>(dialog, "edtData"));
    EXPECT_EQ(Stored(), data::OfficeRules{});

    // The dialog goes on working after the refusal: once the date is included, the same "Salvar"
    // stores it.
    Alt(dialog, Qt::Key_I);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return In<QLineEdit>(dialog, "edtData")->text().isEmpty(); }));
    Alt(dialog, Qt::Key_S);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }));
    EXPECT_EQ(Stored().holidays,
              (std::vector<rules::OfficeHoliday>{{8, 12, std::nullopt, "Imaculada Conceição"}}));
}

// Tab goes through every control once, in order, and round again; Enter moves on as Tab does,
// also from a button, which it never presses; Alt+C is Cancelar.
TEST_P(CalculationRules, TabReachesEveryControlAndEnterMovesOn) {
    // Tab passes over a disabled button, and "Remover" is enabled only with a date in the list.
    // The row goes in before the dialog opens, because that is when the rules are read.
    Raw("INSERT INTO FERIADO (CODIGO, DIA, MES, ANO, DESCRICAO) VALUES (1, 20, 1, NULL, "
        "'São Sebastião')");
    QPointer<TfrmRegras> dialog = OpenTheDialog();
    ASSERT_NE(dialog, nullptr);
    // Object names in Tab order. The first is repeated at the end to close the round: 20 controls,
    // 21 names, 20 presses of Tab.
    const QStringList order = {"chkDomingos100",   "chkReflexoDsr",   "chkTolerancia",
                               "chkProrrogacao",   "chkHoraReduzida", "chkAlertas",
                               "edtAno",           "lstFeriados",     "chkCarnavalSegunda",
                               "chkCarnavalTerca", "chkCinzas",       "chkSextaSanta",
                               "chkCorpusChristi", "lstDatas",        "edtData",
                               "edtDescricao",     "btnIncluirData",  "btnRemoverData",
                               "btnSalvar",        "btnCancelar",     "chkDomingos100"};
    QStringList reached = {Focus()->objectName()};
    for (qsizetype i = 1; i < order.size(); ++i) {
        Key(Qt::Key_Tab);
        reached << Focus()->objectName();
    }
    EXPECT_EQ(reached, order);

    In<QPushButton>(dialog, "btnSalvar")->setFocus(Qt::TabFocusReason);
    PressEnter();
    EXPECT_EQ(Focus(), In<QPushButton>(dialog, "btnCancelar"));
    PressEnter();
    EXPECT_EQ(Focus(), In<QCheckBox>(dialog, "chkDomingos100"));
    // Enter was pressed on "Salvar" and on "Cancelar"; either button, had it been clicked, would
    // have closed the dialog. The checkbox reached last must not have been ticked by it either.
    EXPECT_FALSE(dialog.isNull());
    EXPECT_FALSE(In<QCheckBox>(dialog, "chkDomingos100")->isChecked());

    Key(Qt::Key_Space);
    EXPECT_TRUE(In<QCheckBox>(dialog, "chkDomingos100")->isChecked());
    Alt(dialog, Qt::Key_C);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }));
    // The box ticked with Space was cancelled with the dialog, so the stored options are still the
    // defaults.
    EXPECT_EQ(Stored().options, rules::Options{});
}

// A save the database refuses leaves the dialog open with what was set, and the next "Salvar"
// stores it; rules that cannot be read open no dialog. Either is told.
TEST_P(CalculationRules, AFailedSaveKeepsTheDialogAndAFailedReadOpensNone) {
    QPointer<TfrmRegras> dialog = OpenTheDialog();
    ASSERT_NE(dialog, nullptr);
    Alt(dialog, Qt::Key_T);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return In<QCheckBox>(dialog, "chkTolerancia")->isChecked(); }));
    // Dropped with the dialog already open: the rules were read without trouble and only the save
    // fails.
    Raw("DROP TABLE FERIADO");
    Alt(dialog, Qt::Key_S);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fakes.dialogs.shown.empty(); }));
    const QStringList told = fakes.dialogs.TakeTexts();
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].startsWith("As regras de cálculo não foram gravadas.\r"))
        << told[0].toStdString();
    // The reason given must name the table. Case is ignored because PostgreSQL folds unquoted
    // names to lower case, while SQLite keeps them as written.
    EXPECT_TRUE(told[0].contains("feriado", Qt::CaseInsensitive)) << told[0].toStdString();
    ASSERT_FALSE(dialog.isNull());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(In<QCheckBox>(dialog, "chkTolerancia")->isChecked());
    EXPECT_NE(window->statusBar()->currentMessage(), "Regras de cálculo gravadas.");

    // The table comes back empty and the option is not set again, so the second save can only
    // store what the dialog kept.
    Raw("CREATE TABLE FERIADO (CODIGO INTEGER PRIMARY KEY, DIA SMALLINT NOT NULL, MES SMALLINT "
        "NOT NULL, ANO SMALLINT, DESCRICAO VARCHAR(60))");
    Alt(dialog, Qt::Key_S);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }));
    EXPECT_TRUE(Stored().options.tolerance);

    // Done once the dialog is closed, so that this time it is the reading at the next opening that
    // fails.
    Raw("DROP TABLE REGRA");
    EXPECT_EQ(OpenTheDialog(), nullptr);
    const QStringList readFailure = fakes.dialogs.TakeTexts();
    ASSERT_EQ(readFailure.size(), 1);
    EXPECT_TRUE(readFailure[0].startsWith("Não foi possível ler as regras de cálculo.\r"))
        << readFailure[0].toStdString();
}

TEST_P(CalculationRules, Screenshot) {
    // Rows put in before the dialog opens, so that the picture shows a date in the list and an
    // option ticked. The test checks that the image was saved, not how it looks.
    Raw("INSERT INTO FERIADO (CODIGO, DIA, MES, ANO, DESCRICAO) VALUES (1, 25, 1, NULL, "
        "'Aniversário da cidade')");
    Raw("INSERT INTO REGRA (NOME, VALOR) VALUES ('tolerancia', '1')");
    TfrmRegras* dialog = OpenTheDialog();
    ASSERT_NE(dialog, nullptr);
    // The engine's name is part of the file name, so the second run does not overwrite the picture
    // of the first.
    EXPECT_TRUE(
        dialog->grab().save(shotPath(QStringLiteral("4-regras-de-calculo-") +
                                     QString::fromStdString(testsupport::engineName(GetParam())))));
}

// The engine's name ends each test's name, which tells the two runs apart in the report.
// GoogleTest accepts only letters, digits and underscores there, and no name twice.
INSTANTIATE_TEST_SUITE_P(BothEngines, CalculationRules,
                         ::testing::Values(Engine::Sqlite, Engine::Server),
                         [](const auto& info) { return testsupport::engineName(info.param); });

}  // namespace
