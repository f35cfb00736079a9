// The calculation page: a card's whole road from opening to the stored row, the controls at
// every step, the day checks, card numbers, cancelling, deleting and clearing, and the
// failures met on a real database.
#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QTableView>
#include <functional>

#include "calc/CardSums.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/RawDatabase.h"
#include "tests/support/ReadOnlyFile.h"

namespace {

using testsupport::Box;
using testsupport::RawDatabase;

// Builds the whole text of an error box: a fixed heading with the code, a carriage return, then
// the message read as UTF-8. The tests compare it with a box's complete text, so a change to the
// code, the separator or an accent shows up as a failure.
QString coded(const char* code, const char* message) {
    return QStringLiteral("Código do Erro: ") + code + "\r" + QString::fromUtf8(message);
}

// One day as it is typed: the day number, the daily hours, then two pairs of entry and exit times.
// The values go into the fields in this order through FillDay, with times written as "08:00" for
// reading although the colon is never typed.
struct Day {
    const char* dia;
    const char* diaria;
    const char* e1p;
    const char* s1p;
    const char* e2p;
    const char* s2p;
};

// Starts each test on the calculation page with no card open, and gives the tests the steps of a
// card: open (btnCalcF), fill, calculate (btnecalc), save the day (btnSalvC), go to the next day
// (btnCalcD) and finalize (btnFinalC). What the window did is then checked through its fields and,
// separately, through the database file.
class CalcPage : public testsupport::MainWindowTest {
protected:
    // The base set-up runs first, because the click on btnec needs the window to exist. That click
    // leaves the page shown and the focus on btnCalcF.
    void SetUp() override {
        MainWindowTest::SetUp();
        Click(ui().btnec);
    }

    // Opens the window's own database file on a connection apart from the window's, so a test
    // reads what was really written to the file, not what the window still holds in memory. The
    // same connection can also lock the window out, as the locking tests do.
    RawDatabase Db() const { return RawDatabase(folder->DatabaseFile()); }

    // Types a time as the operator does: its four digits over the selected old time.
    void TypeTime(QWidget* edit, const char* time) {
        // The field's mask supplies the colon, so it is taken out before typing: "08:00" is typed
        // as 0800.
        QString digits = QString::fromUtf8(time);
        digits.remove(QLatin1Char(':'));
        TypeInto(edit, digits);
    }

    // Types the six values of a day and stops there: the name and month are left as they are, and
    // nothing is calculated until btnecalc is clicked. Values from the day before are typed over.
    void FillDay(const Day& d) {
        TypeInto(ui().edtdia, QString::fromUtf8(d.dia));
        TypeTime(ui().edtdiaria, d.diaria);
        TypeTime(ui().edte1p, d.e1p);
        TypeTime(ui().edts1p, d.s1p);
        TypeTime(ui().edte2p, d.e2p);
        TypeTime(ui().edts2p, d.s2p);
    }

    // The four results in a fixed order: worked, night, extra and missing hours. Extra hours are
    // not part of the first figure: 9 hours worked against a daily 8 give 08:00 worked and 01:00
    // extra.
    QStringList Results() const {
        return {ui().edthtrab->text(), ui().edtnoturna->text(), ui().edtextra->text(),
                ui().edthmenor->text()};
    }

    // Opens a card, calculates and saves each day (short days answered Yes) and finalizes it;
    // with no days, one day is calculated and not saved.
    void StoreCard(const QString& name, const std::vector<Day>& days) {
        // Opening the card also opens its first day, so the loop below asks for another day from
        // the second one on.
        Click(ui().btnCalcF);
        TypeInto(ui().edtnomefunc, name);
        for (std::size_t i = 0; i < days.size(); ++i) {
            if (i > 0) {
                Click(ui().btnCalcD);
            }
            FillDay(days[i]);
            // The question about a short day is asked inside the click on btnecalc, so its answer
            // has to be waiting before that click.
            fakes.dialogs.AnswerNext(true);
            Click(ui().btnecalc);
            Click(ui().btnSalvC);
        }
        // btnFinalC is enabled by a calculation, so even a card without saved days needs one
        // before it can be finalized. Since nothing is saved, such a card is stored with zero
        // totals and without its name.
        if (days.empty()) {
            FillDay({"1", "08:00", "08:00", "12:00", "13:00", "17:00"});
            Click(ui().btnecalc);
        }
        // Until this click the card is pending in the window; this is the step that puts its row
        // into the database.
        Click(ui().btnFinalC);
    }

    // Puts a text into a masked time field position by position, as typed: a blank leaves
    // its position unfilled.
    static void SetMasked(QLineEdit* edit, const char* text) {
        // Emptying the field first matters: a position skipped below would otherwise keep its old
        // digit and the text would not have the blank the test wants.
        edit->clear();
        const QString t = QString::fromUtf8(text);
        for (int i = 0; i < t.size(); ++i) {
            // The index counts the colon as a position of its own, so digits land where they stand
            // in the text: for " 7:30" position 0 is left unfilled, 7 goes to 1, 3 to 3 and 0 to
            // 4.
            if (t[i] != QLatin1Char(' ') && t[i] != QLatin1Char(':')) {
                edit->setCursorPosition(i);
                QTest::keyClick(edit, t[i].toLatin1());
            }
        }
    }

    // The enabled controls of the workflow and the focus, as one line of text.
    std::string States() const {
        // The order of this list is the order in the text, so the expected strings in the tests
        // must name the controls in the same sequence.
        const std::pair<const char*, QWidget*> controls[] = {
            {"pndados", ui().pndados},       {"Panel7", ui().Panel7},
            {"gpbresultado", ui().gpbresultado}, {"btnecalc", ui().btnecalc},
            {"btnCalcF", ui().btnCalcF},     {"btnCalcD", ui().btnCalcD},
            {"btnSalvC", ui().btnSalvC},     {"btnCancelC", ui().btnCancelC},
            {"btnFinalC", ui().btnFinalC}};
        std::string s;
        // Each control's own state: a control inside a disabled panel keeps its own.
        for (auto [name, w] : controls) {
            // Qt sets WA_ForceDisabled on a widget that was disabled itself, not on one that is
            // disabled through its parent. isEnabled() would mix the two, and a disabled panel
            // would hide the state of the controls in it.
            s += std::string(w->testAttribute(Qt::WA_ForceDisabled) ? "-" : "+") + name + " ";
        }
        // A window without a focused widget gives "none" instead of following a null pointer.
        return s + "focus:" + (Focus() ? Focus()->objectName().toStdString() : "none");
    }

    // Qt keeps override cursors on a stack, so a null result means each busy cursor that was set
    // has also been taken back. An operation that ended early without restoring it would be caught
    // here.
    bool CursorNormal() const { return QApplication::overrideCursor() == nullptr; }
};

// Goes through a three-day card with the keyboard, one day with night and extra hours, one short
// and accepted, one short and corrected, then compares the stored row with the results shown. Keys
// go to whatever has the focus, so a wrong step in the focus order sends the next text to the
// wrong field and fails the test.
TEST_F(CalcPage, AWholeCardFromTheKeyboardIsStoredColumnByColumn) {
    // The focused widget is looked up at each key, never remembered, and the events are processed
    // so that the focus has moved before the next key is sent.
    auto key = [&](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), k, m);
        QApplication::processEvents();
    };
    auto type = [&](const char* text) {
        TypeText(QApplication::focusWidget(), QString::fromUtf8(text));
        QApplication::processEvents();
    };
    // Qt answers a button's shortcut with an animated click that releases the button a moment
    // later, so the effect is awaited for up to two seconds rather than checked at once. A failed
    // ASSERT in here leaves the lambda, not the test.
    auto accelerate = [&](Qt::Key k, QWidget* focusAfter) {
        key(k, Qt::AltModifier);
        ASSERT_TRUE(QTest::qWaitFor([&] { return Focus() == focusAfter; }, 2000))
            << States();
    };

    ASSERT_EQ(Focus(), ui().btnCalcF);
    key(Qt::Key_Space);  // Alt+I is shared with "&Imprimir Fichas": the focused button
    ASSERT_EQ(Focus(), ui().edtnomefunc);
    type("José da Silva");
    key(Qt::Key_Return);  // on to the month, whose list drops down at once
    ASSERT_TRUE(QTest::qWaitFor([&] { return ui().cbxmes->view()->isVisible(); }, 2000));
    // The list starts at Janeiro, so two steps down reach Março.
    QTest::keyClick(ui().cbxmes->view(), Qt::Key_Down);
    QTest::keyClick(ui().cbxmes->view(), Qt::Key_Down);
    QTest::keyClick(ui().cbxmes->view(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(ui().cbxmes->currentText(), "Março");
    ASSERT_EQ(Focus(), ui().cbxmes);
    key(Qt::Key_Return);
    ASSERT_EQ(Focus(), ui().edtdia);

    // Day 3: a night with extra hours.
    for (const char* text : {"3", "0800", "1800", "2300", "2330", "0300"}) {
        // Enter moves from the day through the daily hours and the four times, and after the sixth
        // value to btnecalc, which is why no field is named here.
        type(text);
        key(Qt::Key_Return);
    }
    ASSERT_EQ(Focus(), ui().btnecalc);
    key(Qt::Key_Space);
    // 18:00 to 23:00 and 23:30 to 03:00 make 8:30, the second period running past midnight.
    // Against a daily 08:00 that is 08:00 worked and 00:30 extra. The night hours are counted from
    // 22:00: 1:00 in the first period and 3:30 in the second, 04:30 together.
    EXPECT_EQ(Results(), (QStringList{"08:00", "04:30", "00:30", "00:00"}));
    ASSERT_EQ(Focus(), ui().btnSalvC);
    key(Qt::Key_Space);
    ASSERT_EQ(Focus(), ui().btnCalcD);
    key(Qt::Key_Space);
    ASSERT_EQ(Focus(), ui().edtdia);
    // The next day is proposed as the day just saved plus one.
    EXPECT_EQ(ui().edtdia->Text(), "4");

    // Day 4: short, answered Yes. The day field already holds 4.
    key(Qt::Key_Return);
    for (const char* text : {"0800", "0800", "1200", "1300", "1600"}) {
        type(text);
        key(Qt::Key_Return);
    }
    // Queued before the Space that presses btnecalc, since the box opens and is answered during
    // that key press.
    fakes.dialogs.AnswerNext(true);
    key(Qt::Key_Space);
    ASSERT_EQ(fakes.dialogs.shown.size(), 1u);
    EXPECT_EQ(fakes.dialogs.shown[0].kind, Box::Question);
    EXPECT_EQ(fakes.dialogs.shown[0].title, "Atenção..");
    EXPECT_EQ(fakes.dialogs.shown[0].text, "Horas trabalhadas menor que horas diárias.Continuar...");
    fakes.dialogs.Clear();
    // 4 hours in the morning and 3 in the afternoon make 07:00, one hour less than the daily
    // 08:00. After a Yes the missing hour is recorded in the fourth result.
    EXPECT_EQ(Results(), (QStringList{"07:00", "00:00", "00:00", "01:00"}));
    key(Qt::Key_Space);  // save
    key(Qt::Key_Space);  // next day

    // Day 5: short, answered No, then corrected.
    key(Qt::Key_Return);
    for (const char* text : {"0800", "0800", "1200", "1300", "1500"}) {
        type(text);
        key(Qt::Key_Return);
    }
    // The day adds up to 6 hours, so the question comes again. A No calculates nothing: the
    // results still show day 4 and the focus returns to the first entry time for a correction.
    key(Qt::Key_Space);  // No (the queue of answers is empty)
    EXPECT_EQ(Focus(), ui().edte1p);
    EXPECT_EQ(Results(), (QStringList{"07:00", "00:00", "00:00", "01:00"}));  // unchanged
    for (int i = 0; i < 3; ++i) {
        key(Qt::Key_Return);  // s1p, e2p, s2p
    }
    ASSERT_EQ(Focus(), ui().edts2p);
    // With the last exit at 17:00 the day has its full 8 hours, so the next calculation asks
    // nothing.
    type("1700");
    key(Qt::Key_Return);
    // The result fields are enabled after a No; the ones that redirect send the focus on.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Focus() == ui().btnecalc; }, 2000)) << States();
    key(Qt::Key_Space);
    EXPECT_EQ(fakes.dialogs.shown.size(), 1u);  // only the No above
    EXPECT_EQ(Results(), (QStringList{"08:00", "00:00", "00:00", "00:00"}));
    key(Qt::Key_Space);  // save

    // The focus lands on btnCalcF once the card is finalized, and that is what the wait looks for
    // before the database is read.
    accelerate(Qt::Key_F, ui().btnCalcF);  // "&Finalizar Calculos"
    EXPECT_EQ(fakes.sound.played.last(), "Palmas.wav");

    RawDatabase db = Db();
    ASSERT_EQ(db.Ints("SELECT CONTROLE FROM FICHA"), std::vector<std::int64_t>{1});
    EXPECT_EQ(db.Text("SELECT NOME FROM FICHA"), "José da Silva");
    EXPECT_EQ(db.Text("SELECT MES FROM FICHA"), "Março");
    // The row carries a group of columns for each of 31 days. The day number is filled in for all
    // of them, while the hours of a day that was not saved stay NULL, which keeps "not saved"
    // apart from a saved day with "00:00:00".
    for (int d = 1; d <= 31; ++d) {
        SCOPED_TRACE(d);
        const std::string n = std::to_string(d);
        EXPECT_EQ(db.Int("SELECT DIA" + n + " FROM FICHA"), d);
        EXPECT_EQ(db.Text("SELECT H_DIRUNA" + n + " FROM FICHA"), std::nullopt);
        const bool saved = d >= 3 && d <= 5;
        const auto extra = db.Text("SELECT H_EXTRA" + n + " FROM FICHA");
        const auto night = db.Text("SELECT H_NOTURNA" + n + " FROM FICHA");
        if (!saved) {
            EXPECT_EQ(extra, std::nullopt);
            EXPECT_EQ(night, std::nullopt);
        }
    }
    EXPECT_EQ(db.Text("SELECT H_EXTRA3 FROM FICHA"), "00:30:00");
    EXPECT_EQ(db.Text("SELECT H_NOTURNA3 FROM FICHA"), "04:30:00");
    EXPECT_EQ(db.Text("SELECT H_EXTRA4 FROM FICHA"), "00:00:00");
    EXPECT_EQ(db.Text("SELECT H_NOTURNA4 FROM FICHA"), "00:00:00");
    EXPECT_EQ(db.Text("SELECT H_EXTRA5 FROM FICHA"), "00:00:00");
    EXPECT_EQ(db.Text("SELECT H_NOTURNA5 FROM FICHA"), "00:00:00");
    // The total adds the worked hours of the three days: 8 + 7 + 8 = 23. The half hour beyond day
    // 3's daily hours is in T_EXTRA instead.
    EXPECT_EQ(db.Text("SELECT T_HDIURNA FROM FICHA"), "23:00:00");
    EXPECT_EQ(db.Text("SELECT T_EXTRA FROM FICHA"), "00:30:00");
    EXPECT_EQ(db.Text("SELECT T_HNOTURNA FROM FICHA"), "04:30:00");
    // The missing hour comes from day 4 alone: day 5 was short as well, but was corrected before
    // it was calculated and saved.
    EXPECT_EQ(db.Text("SELECT H_MENOR FROM FICHA"), "01:00:00");
    EXPECT_EQ(db.Text("SELECT H_NOTURNA FROM FICHA"), std::nullopt);

    // The grid shows the new card as its current row.
    ASSERT_EQ(ui().DBGrid1->model()->rowCount(), 1);
    EXPECT_EQ(ui().DBGrid1->currentIndex().row(), 0);
    EXPECT_EQ(ui().DBGrid1->model()->index(0, 1).data().toString(), "José da Silva");
    EXPECT_EQ(ui().DBGrid1->model()->index(0, 3).data().toString(), "23:00:00");
    // Record numbers count from 0 here, so this is the first and sole card.
    EXPECT_EQ(window->qryFicha2.RecNo(), 0);
    EXPECT_TRUE(fakes.dialogs.shown.size() == 1u);
}

// Compares the state of nine controls and the focus after each click, along a card that is
// cancelled and another that is finalized. A control enabled a step too early would let the
// operator save a day not calculated or finalize a card not opened, so a changed string here means
// a changed workflow.
TEST_F(CalcPage, TheControlsFollowTheCardAtEveryStep) {
    EXPECT_EQ(States(),
              "-pndados +Panel7 -gpbresultado -btnecalc +btnCalcF -btnCalcD -btnSalvC "
              "-btnCancelC -btnFinalC focus:btnCalcF");
    Click(ui().btnCalcF);
    // Opening a card allows calculating and cancelling. Saving and finalizing both wait for the
    // first calculation.
    EXPECT_EQ(States(),
              "+pndados +Panel7 -gpbresultado +btnecalc -btnCalcF -btnCalcD -btnSalvC "
              "+btnCancelC -btnFinalC focus:edtnomefunc");
    EXPECT_EQ(ui().cbxmes->currentText(), "Janeiro");
    EXPECT_EQ(ui().edtdia->Text(), "1");
    TypeInto(ui().edtnomefunc, "Ana");
    FillDay({"1", "08:00", "08:00", "12:00", "13:00", "17:00"});
    Click(ui().btnecalc);
    // The save button gets the focus after a calculation, so the operator can go on with the space
    // bar.
    EXPECT_EQ(States(),
              "+pndados +Panel7 -gpbresultado +btnecalc -btnCalcF -btnCalcD +btnSalvC "
              "+btnCancelC +btnFinalC focus:btnSalvC");
    Click(ui().btnSalvC);
    // Once the day is saved its fields are locked, so it cannot be changed and saved a second
    // time. The ways on are another day, cancelling or finalizing.
    EXPECT_EQ(States(),
              "-pndados -Panel7 -gpbresultado +btnecalc -btnCalcF +btnCalcD -btnSalvC "
              "+btnCancelC +btnFinalC focus:btnCalcD");
    Click(ui().btnCalcD);
    // Panel7 stays disabled from the first saved day on, while pndados opens again for the next
    // day's values.
    EXPECT_EQ(States(),
              "+pndados -Panel7 -gpbresultado +btnecalc -btnCalcF -btnCalcD -btnSalvC "
              "+btnCancelC +btnFinalC focus:edtdia");
    // The previous day's times stay for the next day.
    EXPECT_EQ(ui().edtdia->Text(), "2");
    EXPECT_EQ(ui().edts2p->text(), "17:00");
    Click(ui().btnCancelC);
    EXPECT_EQ(States(),
              "-pndados -Panel7 -gpbresultado +btnecalc +btnCalcF -btnCalcD -btnSalvC "
              "-btnCancelC -btnFinalC focus:btnCalcF");
    // Cancelling also empties what was typed and calculated, so nothing of the cancelled card is
    // on the page when the next one is opened.
    for (QLineEdit* e : {ui().edtdiaria, ui().edte1p, ui().edtextra, ui().edthmenor}) {
        EXPECT_EQ(e->text(), "00:00");
    }
    EXPECT_TRUE(ui().edtnomefunc->text().isEmpty());

    Click(ui().btnCalcF);
    TypeInto(ui().edtnomefunc, "Ana");
    FillDay({"1", "08:00", "08:00", "12:00", "13:00", "17:00"});
    Click(ui().btnecalc);
    Click(ui().btnFinalC);
    EXPECT_EQ(States(),
              "-pndados +Panel7 -gpbresultado +btnecalc +btnCalcF -btnCalcD -btnSalvC "
              "-btnCancelC -btnFinalC focus:btnCalcF");
    // Showing the page again: only a new card can be started.
    Click(ui().btnminfo);
    Click(ui().btnec);
    EXPECT_EQ(States(),
              "-pndados +Panel7 -gpbresultado -btnecalc +btnCalcF -btnCalcD -btnSalvC "
              "-btnCancelC -btnFinalC focus:btnCalcF");
    EXPECT_TRUE(fakes.dialogs.shown.empty());
}

// Runs one open card through a series of bad days. Each row leaves an error at the point under
// test, and many have further errors behind it, so that exactly one message and the focus on the
// faulty field prove where checking stopped.
TEST_F(CalcPage, TheDayIsCheckedInOrderAndOnlyTheFirstFailureShows) {
    // The field texts of one attempt, the message expected for them and the field that must have
    // the focus afterwards.
    struct Check {
        const char* name;
        const char* dia;
        const char* diaria;
        const char* e1p;
        const char* s1p;
        const char* e2p;
        const char* s2p;
        const char* message;
        QWidget* focus;
    };
    const char* nameEmpty = "O campo \"Nome do Funcionário\" não pode ficar vazio.";
    // The name comes before the day and the day before the times. The row with both "1" as first
    // exit and "12:60" as second entry shows that the two entries are checked before the exits.
    // 257 is there because it would become the valid day 1 if cut to eight bits. In the last row a
    // name of one blank counts as filled, so the empty exit is reported.
    const Check checks[] = {
        {"", "", "", "", "", "", "", nameEmpty, ui().edtnomefunc},
        {"Ana", "", "", "", "", "", "", "O dia deve ser selecionado.", ui().edtdia},
        {"Ana", "0", "", "", "", "", "", "Dia Inválido!", ui().edtdia},
        {"Ana", "32", "08:00", "08:00", "12:00", "13:00", "17:00", "Dia Inválido!", ui().edtdia},
        {"Ana", "257", "08:00", "08:00", "12:00", "13:00", "17:00", "Dia Inválido!", ui().edtdia},
        {"Ana", "9", "", "08:00", "12:00", "13:00", "17:00", "Hora Inválida!", ui().edtdiaria},
        {"Ana", "9", "08:00", "24:00", "12:00", "13:00", "17:00", "Hora Inválida!", ui().edte1p},
        {"Ana", "9", "08:00", "08:00", "1", "12:60", "17:00", "Hora Inválida!", ui().edte2p},
        {"Ana", "9", "08:00", "08:00", "1", "13:00", "17:00", "Hora Inválida!", ui().edts1p},
        {"Ana", "9", "08:00", "08:00", "12:00", "13:00", "", "Hora Inválida!", ui().edts2p},
        {" ", "9", "08:00", "08:00", "12:00", "13:00", "", "Hora Inválida!", ui().edts2p},
    };
    Click(ui().btnCalcF);
    for (const Check& c : checks) {
        SCOPED_TRACE(std::string(c.message) + " " + c.dia + " " + c.e1p + " " + c.s1p);
        // The name and day are set directly, because the day field would not take some of these
        // texts from the keyboard in the form needed. All seven values are set for each row, so
        // nothing is carried over from the row before.
        ui().edtnomefunc->setText(QString::fromUtf8(c.name));
        ui().edtdia->SetText(QString::fromUtf8(c.dia));
        for (auto [edit, text] : {std::pair{ui().edtdiaria, c.diaria}, {ui().edte1p, c.e1p},
                                  {ui().edts1p, c.s1p}, {ui().edte2p, c.e2p}, {ui().edts2p, c.s2p}}) {
            SetMasked(edit, text);
        }
        Click(ui().btnecalc);
        // Taking the texts also empties the record, so each row is compared with its own messages
        // alone.
        EXPECT_EQ(fakes.dialogs.TakeTexts(), QStringList{QString::fromUtf8(c.message)});
        EXPECT_EQ(Focus(), c.focus);
        EXPECT_FALSE(ui().btnSalvC->isEnabled());
    }
    // A day accepted before a later check failed is kept; a refused one is not.
    EXPECT_EQ(window->State().dia, 9);
    // 40 is refused by the range check, so the day accepted earlier, 9, must survive in the
    // window's state.
    ui().edtdia->SetText("40");
    Click(ui().btnecalc);
    EXPECT_EQ(fakes.dialogs.TakeTexts(), QStringList{"Dia Inválido!"});
    EXPECT_EQ(window->State().dia, 9);

    // A blank before or after a single digit counts that digit.
    ui().edtdia->SetText("9");
    // The times mean 7:30 to 11:30 and 13:00 to 17:00, twice 4 hours, against a daily 8. A result
    // of 08:00 with nothing missing shows both forms of a lone digit were read as intended.
    SetMasked(ui().edte1p, " 7:30");
    SetMasked(ui().edts1p, "11:30");
    SetMasked(ui().edte2p, "13:00");
    SetMasked(ui().edts2p, "17:00");
    SetMasked(ui().edtdiaria, "8 :00");
    EXPECT_EQ(ui().edte1p->MaskedText(), " 7:30");
    Click(ui().btnecalc);
    EXPECT_EQ(fakes.dialogs.TakeTexts(), QStringList{});
    EXPECT_EQ(Results(), (QStringList{"08:00", "00:00", "00:00", "00:00"}));
}

// A mouse click brings a day outside 1 to 31 round to the other end: 0 and -3 become 31, 40
// becomes 1, and 15 is left alone. Setting the text from the program does not limit it, which is
// how such values get in.
TEST_F(CalcPage, TheDayFieldWrapsOnAClickAndTakesOnlyDigits) {
    Click(ui().btnCalcF);
    // The text area of the day field is a line edit inside it, and a real mouse click lands on
    // that child, so the test clicks there too.
    QLineEdit* text = ui().edtdia->findChild<QLineEdit*>();
    for (auto [before, after] : {std::pair{"0", "31"}, {"40", "1"}, {"15", "15"}, {"-3", "31"}}) {
        ui().edtdia->SetText(before);
        QTest::mouseClick(text, Qt::LeftButton);
        EXPECT_EQ(ui().edtdia->Text(), after) << before;
    }
    ui().edtdia->SetText("");
    ui().edtdia->setFocus();
    // The letters, the sign and the blank are dropped one by one as they are typed, leaving 1 and
    // 2.
    QTest::keyClicks(ui().edtdia, "1a-b2 ");
    EXPECT_EQ(ui().edtdia->Text(), "12");
    QTest::keyClick(ui().edtdia, Qt::Key_Backspace);
    EXPECT_EQ(ui().edtdia->Text(), "1");
    QTest::keyClick(ui().edtdia, Qt::Key_Up);
    EXPECT_EQ(ui().edtdia->Text(), "2");
}

// Checks that filtering out non-digits leaves the ordinary editing keys, the clipboard and undo
// working. The field does not hold the text to two digits or to a valid day; the range is checked
// at the calculation.
TEST_F(CalcPage, TheDayFieldDropsOnlyTypedNonDigitsAndPastesDigits) {
    Click(ui().btnCalcF);
    DaySpinEdit* day = ui().edtdia;
    QLineEdit* text = day->findChild<QLineEdit*>();
    QClipboard* clipboard = QApplication::clipboard();
    auto key = [&](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), k, m);
    };
    auto type = [&](const char* typed) { QTest::keyClicks(QApplication::focusWidget(), typed); };
    // A case sets the field to one text, runs its key presses and compares the text they leave.
    // The key presses are a function, run after the field has been filled and given the focus.
    struct Case {
        const char* name;
        const char* before;
        std::function<void()> keys;
        const char* after;
        const char* clipboardAfter;  // nullptr: not looked at
    };
    // Worked through, the arrows case goes from 13 to 213 with a 2 at the start, then the cursor
    // moves to the end and one left, and the 0 goes in before the 3: 2103. Pasting a copied 18
    // behind itself gives 1818, longer than any day.
    const Case cases[] = {
        {"Delete on the whole text", "25",
         [&] { key(Qt::Key_A, Qt::ControlModifier), key(Qt::Key_Delete); }, "", nullptr},
        {"Delete at the cursor", "25", [&] { key(Qt::Key_Home), key(Qt::Key_Delete); }, "5",
         nullptr},
        {"Backspace", "25", [&] { key(Qt::Key_End), key(Qt::Key_Backspace); }, "2", nullptr},
        {"Ctrl+A, then a digit over it", "25",
         [&] { key(Qt::Key_A, Qt::ControlModifier), type("7"); }, "7", nullptr},
        {"Ctrl+X", "18",
         [&] { key(Qt::Key_A, Qt::ControlModifier), key(Qt::Key_X, Qt::ControlModifier); }, "",
         "18"},
        {"Ctrl+C, then Ctrl+V", "18",
         [&] {
             // The comma operator runs these from left to right, so the text is selected before it
             // is copied. The copy has to precede the paste, which would otherwise insert what an
             // earlier case left on the clipboard.
             key(Qt::Key_A, Qt::ControlModifier), key(Qt::Key_C, Qt::ControlModifier);
             key(Qt::Key_End), key(Qt::Key_V, Qt::ControlModifier);
         },
         "1818", "18"},
        {"Ctrl+Z", "1", [&] { key(Qt::Key_End), type("2"), key(Qt::Key_Z, Qt::ControlModifier); },
         "1", nullptr},
        {"arrows, Home and End", "13",
         [&] { key(Qt::Key_Home), type("2"), key(Qt::Key_End), key(Qt::Key_Left), type("0"); },
         "2103", nullptr},
        {"letters, signs and blanks", "", [&] { type("1a-b2 x."); }, "12", nullptr},
        {"Ctrl+V of a text with other characters", "",
         [&] {
             // A paste with other characters is not refused as a whole: "dia 2-7!" is reduced to
             // its digits and enters as 27.
             clipboard->setText(QStringLiteral("dia 2-7!"));
             key(Qt::Key_V, Qt::ControlModifier);
         },
         "27", nullptr},
        {"Shift+Insert of a text with other characters", "3",
         [&] {
             clipboard->setText(QStringLiteral("Dia 1 e 5"));
             key(Qt::Key_End), key(Qt::Key_Insert, Qt::ShiftModifier);
         },
         "315", nullptr},
        // The middle button pastes the X11 selection where the platform has one; Qt's offscreen
        // platform has none, and there the text goes the same way the middle button sends it.
        {"the middle button's paste", "1",
         [&] {
             key(Qt::Key_End);
             // Asking first keeps the case meaningful on both kinds of platform. Without a
             // selection clipboard a middle click would paste nothing.
             if (clipboard->supportsSelection()) {
                 clipboard->setText(QStringLiteral("dia 9"), QClipboard::Selection);
                 QTest::mouseClick(text, Qt::MiddleButton, {}, text->rect().center());
             } else {
                 text->insert(QStringLiteral("dia 9"));
             }
         },
         "19", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        day->SetText(QString::fromUtf8(c.before));
        day->setFocus();
        QApplication::processEvents();
        // The keys are sent to whatever has the focus, so a case is worth running only when that
        // is the day field itself.
        ASSERT_EQ(QApplication::focusWidget(), day);
        c.keys();
        EXPECT_EQ(day->Text(), QString::fromUtf8(c.after));
        if (c.clipboardAfter != nullptr) {
            EXPECT_EQ(clipboard->text(), QString::fromUtf8(c.clipboardAfter));
        }
    }
}

// The program puts the focus into the day field with its text selected: the day typed replaces
// it, and the card gets the day the operator meant.
TEST_F(CalcPage, TheDayTypedWhereTheProgramPutsTheFocusReplacesTheOldOne) {
    // Covers the four ways the focus gets there: after a refused day, on going to the next day, on
    // coming back to the page, and after an empty day.
    Click(ui().btnCalcF);
    TypeInto(ui().edtnomefunc, "Ana");
    // The times give 9 hours against a daily 8, so each day saved in this test leaves one extra
    // hour, which shows below under which day it was stored.
    FillDay({"40", "08:00", "08:00", "12:00", "13:00", "18:00"});
    Click(ui().btnecalc);
    EXPECT_EQ(fakes.dialogs.TakeTexts(), QStringList{"Dia Inválido!"});
    ASSERT_EQ(Focus(), ui().edtdia);
    EXPECT_EQ(ui().edtdia->findChild<QLineEdit*>()->selectedText(), "40");
    // The 1 has to replace the selected 40. If it were added to it, the field would hold 401 or
    // 140 and the day would be refused again.
    QTest::keyClicks(Focus(), "1");
    EXPECT_EQ(ui().edtdia->Text(), "1");
    Click(ui().btnecalc);
    Click(ui().btnSalvC);

    Click(ui().btnCalcD);
    ASSERT_EQ(Focus(), ui().edtdia);
    EXPECT_EQ(ui().edtdia->findChild<QLineEdit*>()->selectedText(), "2");
    // Back on the page after a look at another, the focus is put there again.
    ui().edtdia->findChild<QLineEdit*>()->deselect();
    // The selection was removed just before, so finding it again after the visit to the other page
    // proves that the page restores it, not that it merely stayed.
    ClickTab(ui().tbsinfo);
    ClickTab(ui().tbsCalculo);
    ASSERT_EQ(Focus(), ui().edtdia);
    EXPECT_EQ(ui().edtdia->findChild<QLineEdit*>()->selectedText(), "2");
    QTest::keyClicks(Focus(), "5");
    EXPECT_EQ(ui().edtdia->Text(), "5");
    Click(ui().btnecalc);
    Click(ui().btnSalvC);

    Click(ui().btnCalcD);
    ui().edtdia->SetText("");
    Click(ui().btnecalc);
    EXPECT_EQ(fakes.dialogs.TakeTexts(), QStringList{"O dia deve ser selecionado."});
    ASSERT_EQ(Focus(), ui().edtdia);
    // Here the field is empty and there is no text to select, so this checks that the digit is
    // taken at the place the focus was put. The day is never calculated and leaves nothing in the
    // card.
    QTest::keyClicks(Focus(), "7");
    EXPECT_EQ(ui().edtdia->Text(), "7");

    Click(ui().btnFinalC);
    RawDatabase db = Db();
    for (int d : {1, 5}) {
        EXPECT_EQ(db.Text("SELECT H_EXTRA" + std::to_string(d) + " FROM FICHA"), "01:00:00") << d;
    }
    // 2 was the day proposed before the 5 was typed, and 25 is what the field would have held had
    // the 5 been added to it. Both must be unsaved.
    for (int d : {2, 25}) {
        EXPECT_EQ(db.Text("SELECT H_EXTRA" + std::to_string(d) + " FROM FICHA"), std::nullopt) << d;
    }
    // One extra hour from each of the days 1 and 5.
    EXPECT_EQ(db.Text("SELECT T_EXTRA FROM FICHA"), "02:00:00");
}

// The month box's list drops down when the box is entered; what the operator types goes to the
// box's text, open list or not, and is stored as typed (cut to the column's 15 characters); the
// mouse and the arrows still pick a month from the list.
TEST_F(CalcPage, TheMonthIsStoredAsTypedWithItsListOpenOrClosed) {
    // How the month is entered in one case: with the list left open or closed first, and with the
    // shown month selected by Ctrl+A or not.
    struct Case {
        const char* name;
        bool listOpen;
        bool selectAll;  // Ctrl+A first; else the month shown is typed over as it came in
        const char* typed;
        const char* stored;
    };
    // The third text is cut after its 15th character, which is the blank behind 2026, and that
    // blank is kept. "Ma" could begin either Março or Maio; it is stored as it stands, with no
    // completion.
    const Case cases[] = {
        {"list open", true, true, "Outono 2026", "Outono 2026"},
        {"list open, over the month shown", true, false, "Dezembro", "Dezembro"},
        {"list open, longer than the column", true, true, "Outono de 2026 inteiro",
         "Outono de 2026 "},
        {"list closed", false, true, "Ma", "Ma"},
    };
    QAbstractItemView* list = ui().cbxmes->view();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Click(ui().btnCalcF);
        TypeInto(ui().edtnomefunc, "Ana");
        PressEnter();
        ASSERT_TRUE(QTest::qWaitFor([&] { return list->isVisible(); }, 2000));
        // Escape closes the list and gives the focus back to the box, so the keys that follow
        // reach it directly. With the list open they go to the list, which hands them on to the
        // box's text.
        if (!c.listOpen) {
            QTest::keyClick(Focus(), Qt::Key_Escape);
            QApplication::processEvents();
            ASSERT_FALSE(list->isVisible());
            ASSERT_EQ(Focus(), ui().cbxmes);
            QTest::keyClick(Focus(), Qt::Key_A, Qt::ControlModifier);
        } else {
            // An open list takes the keyboard. The tests below depend on that: the typing is sent
            // to the list but must appear in the box.
            ASSERT_EQ(Focus(), list);
            if (c.selectAll) {
                QTest::keyClick(Focus(), Qt::Key_A, Qt::ControlModifier);  // over "Janeiro"
            }
        }
        TypeText(Focus(), QString::fromUtf8(c.typed));
        // Typing must neither close an open list nor open a closed one.
        EXPECT_EQ(list->isVisible(), c.listOpen);
        EXPECT_EQ(ui().cbxmes->currentText(), QString::fromUtf8(c.typed));
        if (c.listOpen) {
            QTest::keyClick(Focus(), Qt::Key_Return);  // closes the list, keeping the text
            QApplication::processEvents();
            EXPECT_FALSE(list->isVisible());
            EXPECT_EQ(Focus(), ui().cbxmes);
        }
        PressEnter();
        EXPECT_EQ(Focus(), ui().edtdia);
        EXPECT_EQ(ui().cbxmes->currentText(), QString::fromUtf8(c.typed));
        EXPECT_EQ(ui().cbxmes->count(), 12);  // nothing typed joins the list
        FillDay({"1", "08:00", "08:00", "12:00", "13:00", "17:00"});
        Click(ui().btnecalc);
        Click(ui().btnSalvC);
        Click(ui().btnFinalC);
        // The cases store one card after another and card numbers rise, so the highest number is
        // the card of the current case.
        EXPECT_EQ(Db().Text("SELECT MES FROM FICHA ORDER BY CONTROLE DESC LIMIT 1"), c.stored);
    }

    // Picking: by the mouse, and by the arrows after typing.
    Click(ui().btnCalcF);
    TypeInto(ui().edtnomefunc, "Ana");
    PressEnter();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->isVisible(); }, 2000));
    TypeText(Focus(), "x");
    // Rows count from 0, so row 3 is the fourth month.
    const QModelIndex april = list->model()->index(3, 0);
    // The pointer is moved over the row before the click, as a real mouse would be, so the list
    // has seen it arrive.
    QTest::mouseMove(list->viewport(), list->visualRect(april).center());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(april).center());
    QApplication::processEvents();
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(ui().cbxmes->currentText(), "Abril");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Focus() == ui().cbxmes; }, 2000));
    QTest::keyClick(Focus(), Qt::Key_F4);  // opens the list again
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->isVisible(); }, 2000));
    QApplication::processEvents();  // the platform's activation of the list, while it is open
    // The text typed matches no month, so the first Down goes to Janeiro and the second to
    // Fevereiro.
    TypeText(Focus(), "y");
    QTest::keyClick(Focus(), Qt::Key_Down);  // the first month
    QTest::keyClick(Focus(), Qt::Key_Down);
    QTest::keyClick(Focus(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(ui().cbxmes->currentText(), "Fevereiro");
    // The focus comes back with the window's activation, once the list has closed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Focus() == ui().cbxmes; }, 2000));
}

// The space bar types a blank into a time, which a single digit beside it does not mind.
TEST_F(CalcPage, TheSpaceBarTypesABlankIntoATime) {
    // A single open card serves the whole test, as nothing here is saved: each day is just
    // calculated again.
    Click(ui().btnCalcF);
    TypeInto(ui().edtnomefunc, "Ana");
    for (auto [typed, shown] : {std::pair{" 730", " 7:30"}, {"7 30", "7 :30"}}) {
        SCOPED_TRACE(typed);
        // FillDay types a full entry time, which the next line replaces with the blank one. With
        // 11:30 as the first exit, 7:30 gives 4 hours, so the day comes to 8 and raises no
        // question.
        FillDay({"1", "08:00", "08:00", "11:30", "13:00", "17:00"});
        TypeInto(ui().edte1p, QString::fromUtf8(typed));
        EXPECT_EQ(ui().edte1p->MaskedText(), shown);
        Click(ui().btnecalc);
        EXPECT_TRUE(fakes.dialogs.shown.empty())
            << fakes.dialogs.TakeTexts().join("|").toStdString();
        EXPECT_EQ(Results(), (QStringList{"08:00", "00:00", "00:00", "00:00"}));
    }
    // A blank in both digits of a part is no time.
    TypeInto(ui().edte1p, QString::fromUtf8("  30"));
    // One digit beside a blank is a number, two blanks are not: the hour cannot be read and the
    // day is refused with the focus on that field.
    Click(ui().btnecalc);
    EXPECT_EQ(fakes.dialogs.TakeTexts(), QStringList{"Hora Inválida!"});
    EXPECT_EQ(Focus(), ui().edte1p);
}

// A new card gets the highest stored number plus one, or 1 in an empty table. The test makes a
// gap, removes the highest card and clears the table to tell this rule from counting the rows or
// from a counter that never goes back.
TEST_F(CalcPage, CardNumbersFollowTheHighestStored) {
    const Day day{"1", "08:00", "08:00", "12:00", "13:00", "17:00"};
    StoreCard("Primeiro", {});
    EXPECT_EQ(Db().Ints("SELECT CONTROLE FROM FICHA"), (std::vector<std::int64_t>{1}));
    // Stored past the window, leaving 2 to 6 unused. The next card must be 8, whereas counting the
    // rows would give 3.
    Db().InsertCard(7, "Sétimo");
    Click(ui().btnminfo);
    Click(ui().btnec);
    StoreCard("Oitavo", {day});
    EXPECT_EQ(Db().Ints("SELECT CONTROLE FROM FICHA ORDER BY 1"),
              (std::vector<std::int64_t>{1, 7, 8}));

    // Deleting the highest card gives its number again.
    EXPECT_EQ(window->qryFicha2.RecNo(), 2);
    // One answer is enough for the two boxes: the first just names the employee, the second asks.
    fakes.dialogs.AnswerNext(true);
    Click(ui().btnexcluir);
    EXPECT_EQ(fakes.dialogs.TakeTexts(),
              (QStringList{"Você está prestes a excluir o funcionário(a):\rOitavo",
                           "Confirma Exclusão"}));
    EXPECT_EQ(fakes.sound.played.last(), "Tiro.wav");
    EXPECT_EQ(window->qryFicha2.RecNo(), 0);  // back on the first card
    // The highest number left is 7, so 8 is given a second time.
    StoreCard("Outro oitavo", {});
    EXPECT_EQ(Db().Ints("SELECT CONTROLE FROM FICHA ORDER BY 1"),
              (std::vector<std::int64_t>{1, 7, 8}));

    // Clearing every card starts the numbers again at 1.
    fakes.dialogs.AnswerNext(true);
    Click(ui().btnzerar);
    EXPECT_EQ(fakes.dialogs.TakeTexts(),
              QStringList{"Deseja realmente zerar os arquivos de funcionários"});
    EXPECT_EQ(fakes.sound.played.last(), "Explosao.wav");
    // The cursor state is noted at the moment a sound is played: busy during the clearing, and
    // normal again by the next check.
    EXPECT_TRUE(fakes.sound.busyCursor.back());
    EXPECT_TRUE(CursorNormal());
    EXPECT_TRUE(Db().Ints("SELECT CONTROLE FROM FICHA").empty());
    EXPECT_EQ(ui().DBGrid1->model()->rowCount(), 0);
    StoreCard("De novo", {});
    EXPECT_EQ(Db().Ints("SELECT CONTROLE FROM FICHA"), (std::vector<std::int64_t>{1}));
    EXPECT_TRUE(CursorNormal());
}

// The saved day is held in the window's arrays until the card is finalized, so cancelling has to
// clear the arrays as well as drop the pending row. Otherwise the next card would be stored with
// this card's hours.
TEST_F(CalcPage, CancellingWritesNothingAndTheNextCardStartsFromZero) {
    Click(ui().btnCalcF);
    TypeInto(ui().edtnomefunc, "Cancelado");
    FillDay({"1", "08:00", "08:00", "12:00", "13:00", "19:00"});
    Click(ui().btnecalc);
    Click(ui().btnSalvC);
    // The arrays are indexed by the day number itself, from 1. The times give 4 + 6 = 10 hours, 2
    // more than the daily 8.
    EXPECT_EQ(window->State().diasExtraH[1], 2);
    Click(ui().btnCancelC);
    EXPECT_TRUE(Db().Ints("SELECT CONTROLE FROM FICHA").empty());
    EXPECT_EQ(window->qryFicha.State(), data::DataSetState::Browse);
    EXPECT_EQ(window->State().diasExtraH[1], 0);

    // Finalizing a card with no saved day stores zero totals, not the cancelled card's.
    Click(ui().btnCalcF);
    TypeInto(ui().edtnomefunc, "Vazio");
    FillDay({"1", "08:00", "08:00", "12:00", "13:00", "17:00"});
    Click(ui().btnecalc);
    Click(ui().btnFinalC);
    RawDatabase db = Db();
    // The totals are written even when no day was saved, as "00:00:00" and not as NULL.
    for (const char* c : {"T_HDIURNA", "T_EXTRA", "T_HNOTURNA", "H_MENOR"}) {
        EXPECT_EQ(db.Text(std::string("SELECT ") + c + " FROM FICHA"), "00:00:00") << c;
    }
    // The name reaches the row when a day is saved, so a card finalized without one has none,
    // although the field was filled in. The day numbers do not depend on a saved day.
    EXPECT_EQ(db.Text("SELECT NOME FROM FICHA"), std::nullopt);  // no day was saved
    EXPECT_EQ(db.Int("SELECT DIA31 FROM FICHA"), 31);
    EXPECT_TRUE(fakes.dialogs.shown.empty());
}

// The fields let longer texts through and the cut comes on the way to the row. It counts
// characters, not bytes, so accented letters take no more room than others.
TEST_F(CalcPage, SavedTextsAreCutToTheirColumns) {
    Click(ui().btnCalcF);
    const QString name = QString::fromUtf8("Maria Aparecida da Conceição Gonçalves de Araújo");  // 48
    TypeInto(ui().edtnomefunc, name);
    // Set from the program rather than typed, as the length is what counts here and not the list.
    ui().cbxmes->setEditText(QString::fromUtf8("Março e também abril"));
    FillDay({"31", "08:00", "08:00", "12:00", "13:00", "17:00"});
    Click(ui().btnecalc);
    Click(ui().btnSalvC);
    Click(ui().btnCalcD);
    // The next day is proposed without regard to the end of the month. After 31 the field holds
    // 32, and it is the calculation that refuses it.
    EXPECT_EQ(ui().edtdia->Text(), "32");
    Click(ui().btnecalc);
    EXPECT_EQ(fakes.dialogs.TakeTexts(), QStringList{"Dia Inválido!"});
    // A refused day does not block the card: the days saved before it can still be finalized.
    EXPECT_TRUE(ui().btnFinalC->isEnabled());
    Click(ui().btnFinalC);
    // The name has 48 characters, each a single UTF-16 unit, so left(40) cuts at the same place as
    // the column does.
    EXPECT_EQ(Db().Text("SELECT NOME FROM FICHA"), name.left(40).toStdString());
    EXPECT_EQ(Db().Text("SELECT MES FROM FICHA"), "Março e também ");
}

// Leaving the page in the middle of a day must neither ask anything nor reset the card.
TEST_F(CalcPage, ComingBackWithACardPendingGoesOnWhereItWas) {
    Click(ui().btnCalcF);
    TypeInto(ui().edtnomefunc, "Volta");
    FillDay({"2", "08:00", "08:00", "12:00", "13:00", "18:00"});
    Click(ui().btnecalc);
    const std::string before = States();
    ClickTab(ui().tbsinfo);
    ClickTab(ui().tbsCalculo);
    EXPECT_TRUE(fakes.dialogs.shown.empty());
    // The text includes the focus, so this also checks that it returned to the control it was on.
    // The day calculated before the visit can still be saved without calculating it again.
    EXPECT_EQ(States(), before);
    Click(ui().btnSalvC);
    Click(ui().btnFinalC);
    EXPECT_EQ(Db().Text("SELECT H_EXTRA2 FROM FICHA"), "01:00:00");
    EXPECT_EQ(Db().Text("SELECT T_HDIURNA FROM FICHA"), "08:00:00");
}

TEST_F(CalcPage, DeletingTheCurrentCardOnly) {
    Db().InsertCard(1, "Um");
    Db().InsertCard(2, "Dois");
    Db().InsertCard(3, "Três");
    window->qryFicha2.Close();  // an open query sees rows stored elsewhere only when reopened
    Click(ui().btnminfo);
    Click(ui().btnec);
    ASSERT_EQ(ui().DBGrid1->model()->rowCount(), 3);
    // Marking rows does not matter: only the current row is deleted.
    ui().DBGrid1->selectAll();
    // Row 1 is the second card, Dois. Taking a card that is neither first nor last shows the
    // deletion follows the current row.
    ui().DBGrid1->setCurrentIndex(ui().DBGrid1->model()->index(1, 1));
    ASSERT_EQ(window->qryFicha2.RecNo(), 1);

    // After a No both boxes have been shown, yet the row and the sound are untouched.
    fakes.dialogs.AnswerNext(false);
    Click(ui().btnexcluir);
    EXPECT_EQ(fakes.dialogs.shown.size(), 2u);
    EXPECT_EQ(fakes.dialogs.shown[1].kind, Box::Question);
    EXPECT_EQ(fakes.dialogs.shown[1].title, "Confirme");
    EXPECT_EQ(Db().Ints("SELECT CONTROLE FROM FICHA").size(), 3u);
    EXPECT_FALSE(fakes.sound.played.contains("Tiro.wav"));

    // A card being calculated meanwhile is left as it is.
    Click(ui().btnCalcF);
    // The current row is chosen again after the new card was opened, so the deletion does not
    // depend on where opening it left the grid.
    ui().DBGrid1->setCurrentIndex(ui().DBGrid1->model()->index(1, 1));
    fakes.dialogs.Clear();
    fakes.dialogs.AnswerNext(true);
    Click(ui().btnexcluir);
    EXPECT_EQ(fakes.dialogs.TakeTexts().first(),
              QString::fromUtf8("Você está prestes a excluir o funcionário(a):\rDois"));
    EXPECT_EQ(Db().Ints("SELECT CONTROLE FROM FICHA ORDER BY 1"),
              (std::vector<std::int64_t>{1, 3}));
    // The pending card lives in qryFicha and the grid reads qryFicha2, so a deletion made from the
    // grid can leave the first in its insert state. Its number, 4, was taken from the three cards
    // present when it was opened and does not change.
    EXPECT_EQ(window->qryFicha.State(), data::DataSetState::Insert);
    EXPECT_EQ(window->qryFicha.FieldByName("CONTROLE").AsInteger(), 4);
    ASSERT_EQ(fakes.sound.played.last(), "Tiro.wav");
    EXPECT_TRUE(fakes.sound.busyCursor.back());  // busy from the Yes to the end
    EXPECT_TRUE(CursorNormal());
}

// Without a current row the name in the message is empty and the number passed to the deletion is
// 0. Card numbers start at 1, so the statement runs and matches nothing, and the sound plays as
// after any deletion.
TEST_F(CalcPage, DeletingWithNoCardsDeletesNothingAndSaysNothingWrong) {
    fakes.dialogs.AnswerNext(true);
    Click(ui().btnexcluir);
    EXPECT_EQ(fakes.dialogs.TakeTexts(),
              (QStringList{"Você está prestes a excluir o funcionário(a):\r", "Confirma Exclusão"}));
    EXPECT_EQ(window->qryExcluir.ParamByName("controle").AsInteger(), 0);
    EXPECT_EQ(fakes.sound.played.last(), "Tiro.wav");
    EXPECT_TRUE(CursorNormal());
}

// A card being entered would be cut off from the table under it, so clearing is refused while one
// is open. The question still comes first; the refusal follows the Yes.
TEST_F(CalcPage, ClearingIsRefusedWhileACardIsPending) {
    Db().InsertCard(1, "Um");
    Click(ui().btnCalcF);
    QWidget* before = Focus();
    fakes.dialogs.AnswerNext(true);
    Click(ui().btnzerar);
    EXPECT_EQ(fakes.dialogs.TakeTexts(),
              (QStringList{"Deseja realmente zerar os arquivos de funcionários",
                           "Finalize os calculos primeiro."}));
    EXPECT_EQ(Db().Ints("SELECT CONTROLE FROM FICHA").size(), 1u);
    EXPECT_FALSE(fakes.sound.played.contains("Explosao.wav"));
    EXPECT_TRUE(CursorNormal());
    // The finalize button is not enabled yet, so the focus stays where it was.
    EXPECT_FALSE(ui().btnFinalC->isEnabled());
    EXPECT_EQ(Focus(), ui().btnzerar == before ? before : Focus());

    // With the finalize button enabled, the refusal puts the focus on it.
    TypeInto(ui().edtnomefunc, "Ana");
    // The calculation is what enables btnFinalC, so that the refusal has a button it can give the
    // focus to.
    FillDay({"1", "08:00", "08:00", "12:00", "13:00", "17:00"});
    Click(ui().btnecalc);
    fakes.dialogs.AnswerNext(true);
    Click(ui().btnzerar);
    EXPECT_EQ(Focus(), ui().btnFinalC);

    // No answers No: nothing happens at all.
    Click(ui().btnCancelC);
    fakes.dialogs.Clear();
    // No answer has been queued, which counts as No. A single box shows the clearing stopped at
    // the question.
    Click(ui().btnzerar);
    EXPECT_EQ(fakes.dialogs.shown.size(), 1u);
    EXPECT_EQ(fakes.dialogs.shown[0].title, "Continuar...");
    EXPECT_EQ(Db().Ints("SELECT CONTROLE FROM FICHA").size(), 1u);
}

// Finalizes the same card three times: against a locked database, against a read-only file, and
// with both out of the way. The two failures must leave the card complete and the buttons usable,
// so the operator loses nothing by trying again.
TEST_F(CalcPage, ThePostErrorKeepsTheCardPendingUntilTheDatabaseIsFree) {
    // Another program holds the database open all along, as an office's other copy would.
    RawDatabase other = Db();
    Click(ui().btnCalcF);
    TypeInto(ui().edtnomefunc, "Persistente");
    FillDay({"1", "08:00", "08:00", "12:00", "13:00", "18:00"});
    Click(ui().btnecalc);
    Click(ui().btnSalvC);
    // Either failure shows these two boxes in this order, so the lock and the read-only file look
    // the same to the operator.
    const QStringList refused{"Funcionário não gravado por problemas no sistema operacional",
                              coded("CL006F", "Erro ao finalizar calculos.")};

    // BEGIN IMMEDIATE takes SQLite's write lock at once, without waiting for a first change. The
    // window's write is then refused until the rollback below.
    other.Exec("BEGIN IMMEDIATE");  // locked by the other program
    Click(ui().btnFinalC);
    EXPECT_EQ(fakes.dialogs.TakeTexts(), refused);
    EXPECT_EQ(fakes.sound.played.last(), "Explosao.wav");
    EXPECT_EQ(window->qryFicha.State(), data::DataSetState::Insert);
    EXPECT_TRUE(ui().btnFinalC->isEnabled());
    EXPECT_TRUE(ui().btnCancelC->isEnabled());
    other.Exec("ROLLBACK");
    {
        // The file is read-only for as long as this object lives. The braces end its life before
        // the third attempt, which must be able to write.
        testsupport::ReadOnlyFile readOnly(folder->DatabaseFile());
        Click(ui().btnFinalC);
        EXPECT_EQ(fakes.dialogs.TakeTexts(), refused);
        EXPECT_EQ(window->qryFicha.State(), data::DataSetState::Insert);
    }
    Click(ui().btnFinalC);
    EXPECT_TRUE(fakes.dialogs.shown.empty());
    EXPECT_EQ(fakes.sound.played.last(), "Palmas.wav");
    EXPECT_EQ(other.Ints("SELECT CONTROLE FROM FICHA"), std::vector<std::int64_t>{1});
    // The card has one day with one extra hour. Totals that were added to at each attempt would
    // have reached three hours by now.
    EXPECT_EQ(other.Text("SELECT T_EXTRA FROM FICHA"), "01:00:00");  // summed afresh, not doubled
    EXPECT_EQ(other.Text("SELECT T_HDIURNA FROM FICHA"), "08:00:00");
}

TEST_F(CalcPage, DeletingAndClearingOnALockedDatabaseReportTheirCodes) {
    Db().InsertCard(1, "Um");
    window->qryFicha2.Close();
    Click(ui().btnminfo);
    Click(ui().btnec);
    RawDatabase locker = Db();
    // The other connection holds the write lock through both operations, while the window can
    // still read the card and show it in the grid.
    locker.Exec("BEGIN IMMEDIATE");

    fakes.dialogs.AnswerNext(true);
    Click(ui().btnexcluir);
    // The naming box and the question come as usual, and the error is the third: the lock is not
    // noticed until the deletion is tried.
    ASSERT_EQ(fakes.dialogs.shown.size(), 3u);
    EXPECT_EQ(fakes.dialogs.shown[2].text, coded("CL234EF", "Erro ao excluir funcionário."));
    // The busy cursor is taken away before the error is shown, so the operator does not face a box
    // under an hourglass.
    EXPECT_FALSE(fakes.dialogs.shown[2].busyCursor);
    EXPECT_TRUE(CursorNormal());
    fakes.dialogs.Clear();

    fakes.dialogs.AnswerNext(true);
    Click(ui().btnzerar);
    EXPECT_EQ(fakes.dialogs.TakeTexts().last(),
              coded("CL446Z", "Erro ao tentar zerar todos os funcionários."));
    EXPECT_EQ(fakes.sound.played.last(), "Explosao.wav");  // it plays before the deletion
    EXPECT_TRUE(CursorNormal());
    locker.Exec("ROLLBACK");
    EXPECT_EQ(Db().Ints("SELECT CONTROLE FROM FICHA").size(), 1u);
    // The failed clearing must also leave the grid open on the card, not empty as after a real
    // clearing.
    EXPECT_EQ(ui().DBGrid1->model()->rowCount(), 1);
}

// The table disappears while the window is running. Opening a card then fails, and the page must
// fall back to its state before the click instead of waiting for a card that does not exist.
TEST_F(CalcPage, OpeningACardOnAMissingTableLeavesNoCardPending) {
    Db().Exec("DROP TABLE FICHA");
    Click(ui().btnCalcF);
    EXPECT_EQ(fakes.dialogs.TakeTexts(),
              QStringList{coded("CL003F", "Erro ao tentar criar um novo funcionário.")});
    EXPECT_EQ(window->qryFicha.State(), data::DataSetState::Browse);
    EXPECT_TRUE(ui().btnCalcF->isEnabled());
    EXPECT_FALSE(ui().btnecalc->isEnabled());
    // With a card pending the program would have more to say; here the farewell is the one
    // message.
    Click(ui().btnsair);  // nothing pending: the program can be left
    EXPECT_EQ(fakes.dialogs.TakeTexts(), QStringList{"Obrigado por utilizar nossos sistemas."});
}

// The same page on a card table that has the number, name and month but no day columns. A card can
// be opened on it, and the failure comes later, when a day is saved.
class CalcPageOnADamagedTable : public CalcPage {
protected:
    // The order is reversed here: the table is replaced first and the window started after it, so
    // the window meets the reduced table from the beginning. This relies on the folder and its
    // database being there before the base set-up runs.
    void SetUp() override {
        // A card table that lost its day columns: a day cannot be written into the row.
        RawDatabase db(folder->DatabaseFile());
        db.Exec("DROP TABLE FICHA");
        db.Exec("CREATE TABLE FICHA (CONTROLE INTEGER PRIMARY KEY, NOME VARCHAR(40), "
                "MES VARCHAR(15))");
        CalcPage::SetUp();
    }
};

// The hours are put into the arrays before the row is written, so a failed write leaves the day
// calculated and held in memory, with btnSalvC still enabled for another try.
TEST_F(CalcPageOnADamagedTable, TheSaveFailsWithItsCodeAndKeepsTheDay) {
    Click(ui().btnCalcF);
    TypeInto(ui().edtnomefunc, "Ana");
    FillDay({"1", "08:00", "08:00", "12:00", "13:00", "17:00"});
    Click(ui().btnecalc);
    Click(ui().btnSalvC);
    EXPECT_EQ(fakes.dialogs.TakeTexts(),
              QStringList{coded("CL002F", "Erro na gravação e distribuição dos dados.")});
    EXPECT_TRUE(ui().btnSalvC->isEnabled());  // the controls are as they were
    EXPECT_EQ(window->State().diasTrabH[1], 8);  // the day is in the arrays
}

// The text colour changes with each mouse move over the button and turns blue when a mouse button
// is released on it.
TEST_F(CalcPage, TheCalculateButtonFlickersUnderTheMouse) {
    Click(ui().btnCalcF);
    auto color = [&] { return ui().btnecalc->palette().color(QPalette::ButtonText); };
    EXPECT_EQ(color(), QColor(0x80, 0, 0));  // maroon at first
    // The positions differ by a pixel so that each call is a real move. The colour after the
    // second is compared with the one after the third, not with a fixed value, so the test does
    // not depend on which colour comes first.
    QTest::mouseMove(ui().btnecalc, {5, 5});
    QTest::mouseMove(ui().btnecalc, {6, 6});
    const QColor first = color();
    QTest::mouseMove(ui().btnecalc, {7, 7});
    EXPECT_NE(color(), first);
    QTest::mouseRelease(ui().btnecalc, Qt::LeftButton, {}, {7, 7});
    EXPECT_EQ(color(), QColor(0, 0, 0xFF));
}

}  // namespace
