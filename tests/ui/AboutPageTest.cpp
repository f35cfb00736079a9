// The About page: its layout and texts, the hexadecimal serial number, the working folder, the
// memo that cannot be changed, the hints that follow the mouse, the contact link and the help
// file, on the real window.
#include <QApplication>
#include <QClipboard>
#include <QHelpEvent>
#include <QInputMethodEvent>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolTip>
#include <filesystem>
#include <fstream>
#include <functional>

#include "base/Settings.h"
#include "tests/support/MainWindowFixture.h"
#include "ui/AboutPage.h"

namespace {

using testsupport::Box;

// Zero must still give one digit, not an empty text, and the top bit must not make the number
// negative: 0xFFFFFFFF gives eight F's. Leading zeros go, so 0x00AB12CD shows six digits.
TEST(IntToHexTexto, UpperCaseDigitsWithoutLeadingZeros) {
    struct Case {
        std::uint32_t n;
        const char* text;
    };
    // Only the first element names its type: the list's type is deduced from it, and the bare
    // braces after it convert to the same struct.
    for (const Case& c : {Case{0, "0"},
                          {9, "9"},
                          {15, "F"},
                          {16, "10"},
                          {255, "FF"},
                          {0x00AB12CDu, "AB12CD"},
                          {0x0000F00Du, "F00D"},
                          {0xC01DBEEFu, "C01DBEEF"},
                          {0xFFFFFFFFu, "FFFFFFFF"}}) {
        EXPECT_EQ(IntToHexTexto(c.n), QString::fromLatin1(c.text)) << c.n;
    }
}

class AboutPage : public testsupport::MainWindowTest {
  protected:
    void ShowAbout() {
        // The page's own button is disabled while the page is up, so a second showing has to leave
        // for the information page first. That makes ShowAbout run the page's showing step again
        // each time it is called.
        if (ui().pgctl->currentWidget() == ui().tbssobre) {
            Click(ui().btnminfo);
        }
        Click(ui().BitBtn3);
        // An ASSERT in a helper only leaves the helper; the calling test goes on after the failure
        // is recorded.
        ASSERT_EQ(ui().pgctl->currentWidget(), ui().tbssobre);
    }

    // The tooltip the operator would see over a widget.
    QString TooltipOver(QWidget* w) {
        // The help event is sent straight to the widget, so no hover delay has to pass. It carries
        // the same centre twice, in the widget's coordinates and in the screen's. With no tooltip
        // visible the answer is an empty string.
        const QPoint at = w->rect().center();
        QHelpEvent help(QEvent::ToolTip, at, w->mapToGlobal(at));
        QApplication::sendEvent(w, &help);
        const QString text = QToolTip::isVisible() ? QToolTip::text() : QString();
        QToolTip::hideText();
        return text;
    }
};

TEST_F(AboutPage, MatchesItsLayout) {
    ShowAbout();
    EXPECT_EQ(ui().Panel8->geometry(), ui().tbssobre->rect());
    EXPECT_EQ(ui().Panel8->frameShadow(), QFrame::Sunken);
    EXPECT_TRUE(ui().Panel8->autoFillBackground());
    EXPECT_EQ(ui().Panel8->palette().color(QPalette::Window),
              window->palette().color(QPalette::ToolTipBase));

    // Bits that add up in a row's style: Bold | Italic is 3, and the masks below then find bold
    // and italic set and underline not. Each is compared both ways, so an unwanted style fails
    // too.
    enum { Bold = 1, Italic = 2, Underline = 4 };
    struct Row {
        QLabel* label;
        const char* text;  // nullptr: set by the program
        // An x of -1 means the column is not compared. Label32 needs this because its right edge
        // is the fixed one and its x moves with the text; its y is still checked.
        QPoint pos;
        const char* family;
        int pixels;
        int style;
        QColor color;
    };
    const QColor navy(0, 0, 0x80), teal(0, 0x80, 0x80), silver(0xC0, 0xC0, 0xC0), green(0, 0x80, 0),
        blue(0, 0, 0xFF);
    const QColor plain = window->palette().color(QPalette::WindowText);
    const char* title = "Dalvek - Sistema para Calculo de Cartão Ponto";
    const Row rows[] = {
        {ui().Label33, title, {126, 6}, "MS Sans Serif", 24, Bold | Italic, silver},
        {ui().Label27, title, {129, 4}, "MS Sans Serif", 24, Bold | Italic, teal},
        {ui().Label17, title, {132, 2}, "MS Sans Serif", 24, Bold | Italic, navy},
        {ui().Label16, "Versão:        1.0", {256, 40}, "MS Sans Serif", 16, Bold, navy},
        {ui().Label24, "Build:            1.0.3.1", {256, 64}, "MS Sans Serif", 16, Bold, navy},
        {ui().Label26, "by Tavelo", {696, 72}, "MS Sans Serif", 13, Bold | Italic, green},
        {ui().Label29, "Diretório Atual", {560, 32}, "MS Sans Serif", 11, Bold, plain},
        {ui().Label31, nullptr, {648, 32}, "MS Sans Serif", 11, Bold, blue},
        {ui().Label30, "Número de Série do HD", {560, 48}, "MS Sans Serif", 11, Bold, plain},
        {ui().Label32, nullptr, {-1, 48}, "MS Sans Serif", 11, Bold, blue},
        {ui().Label25, settings::EmailContato, {560, 68}, "Garamond", 16, Underline, blue},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.label->objectName().toStdString());
        EXPECT_EQ(r.label->parentWidget(), ui().Panel8);
        if (r.text != nullptr) {
            EXPECT_EQ(r.label->text(), QString::fromUtf8(r.text));
            // The text is measured in the label's own font, so a substituted wider font or a
            // longer text shows up here as a label that would cut its text off.
            EXPECT_LE(r.label->fontMetrics().horizontalAdvance(r.label->text()), r.label->width());
        }
        if (r.pos.x() >= 0) {
            EXPECT_EQ(r.label->pos(), r.pos);
        }
        EXPECT_EQ(r.label->y(), r.pos.y());
        EXPECT_EQ(r.label->font().family(), r.family);
        EXPECT_EQ(r.label->font().pixelSize(), r.pixels);
        EXPECT_EQ(r.label->font().bold(), (r.style & Bold) != 0);
        EXPECT_EQ(r.label->font().italic(), (r.style & Italic) != 0);
        EXPECT_EQ(r.label->font().underline(), (r.style & Underline) != 0);
        EXPECT_EQ(r.label->palette().color(QPalette::WindowText), r.color);
        // The labels must stay transparent: the three title labels overlap, and a filled
        // background would hide the ones beneath.
        EXPECT_FALSE(r.label->autoFillBackground());
    }
    // The shadowed title: the same box, each later label drawn over the one before.
    EXPECT_EQ(ui().Label33->size(), QSize(553, 29));
    EXPECT_EQ(ui().Label27->size(), QSize(553, 29));
    EXPECT_EQ(ui().Label17->size(), QSize(553, 29));
    // Among sibling widgets the later child is drawn on top, so the order in this list is the
    // drawing order. Silver lies lowest at (126, 6), then teal at (129, 4), then navy at (132, 2),
    // each 3 pixels right of and 2 above the last.
    const QObjectList order = ui().Panel8->children();
    EXPECT_LT(order.indexOf(ui().Label33), order.indexOf(ui().Label27));
    EXPECT_LT(order.indexOf(ui().Label27), order.indexOf(ui().Label17));

    // The serial number keeps its right edge; the e-mail address shows a hand.
    EXPECT_EQ(ui().Label32->geometry().x() + ui().Label32->width(), 766);
    EXPECT_TRUE(ui().Label32->alignment() & Qt::AlignRight);
    EXPECT_EQ(ui().Label25->cursor().shape(), Qt::PointingHandCursor);

    EXPECT_EQ(ui().Image1->geometry(), QRect(256, 88, 521, 241));
    // A picture that failed to load would still leave a label with the right geometry, so the
    // pixmap itself is checked before its scaling.
    ASSERT_FALSE(ui().Image1->pixmap().isNull());
    EXPECT_TRUE(ui().Image1->hasScaledContents());

    EXPECT_EQ(ui().Memo1->geometry(), QRect(2, 32, 249, 302));
    // The memo is not marked read-only although it refuses changes; the refusal comes from
    // elsewhere, and NothingTypedIntoTheMemoChangesIt holds it to that.
    EXPECT_FALSE(ui().Memo1->isReadOnly());
    EXPECT_EQ(ui().Memo1->font().family(), "MS Sans Serif");
    EXPECT_EQ(ui().Memo1->font().pixelSize(), 11);
    EXPECT_EQ(ui().Memo1->palette().color(QPalette::Text), green);
    EXPECT_EQ(ui().Memo1->palette().color(QPalette::Base),
              window->palette().color(QPalette::ToolTipBase));
    // The unavailable cursor shows over the text itself, which is the memo's viewport.
    EXPECT_EQ(ui().Memo1->viewport()->cursor().shape(), Qt::ForbiddenCursor);
}

TEST_F(AboutPage, TheMemoHoldsItsTwelveLines) {
    // The whole list is compared at once, so the padding blanks, the empty lines and the number of
    // lines all count.
    const QStringList lines = {
        "              Sistema de Calculo de Cartão Ponto",
        "",
        "Este sistema permite que você calcule ",
        "corretamente as horas extras, noturnas e ",
        "trabalhadas de seus funcionarios.",
        "",
        "Não me responsabilizo pelos erros e bugs que ",
        "venham a ocorrer durante o funcionamento do ",
        "sistema.",
        "",
        "",
        "by tavelo      ",
    };
    EXPECT_EQ(ui().Memo1->toPlainText().split(QLatin1Char('\n')), lines);
}

TEST_F(AboutPage, ShowingThePageReadsTheSerialNumberOfTheRoot) {
    struct Case {
        // No value stands for a serial number that could not be read: the page then shows "0" and
        // opens no dialog.
        std::optional<std::uint32_t> serial;
        const char* shown;
    };
    for (const Case& c : {Case{0xC01DBEEFu, "C01DBEEF"},
                          {0x00AB12CDu, "AB12CD"},
                          {0x7u, "7"},
                          {std::nullopt, "0"}}) {
        SCOPED_TRACE(c.shown);
        fakes.volumes.serial = c.serial;
        // Emptied before each showing, so a single "/" afterwards means that one showing asked
        // once, and that leaving the page in between asked for nothing.
        fakes.volumes.roots.clear();
        ShowAbout();
        EXPECT_EQ(ui().Label32->text(), c.shown);
        EXPECT_EQ(fakes.volumes.roots, std::vector<std::string>{"/"});
        // The sum of x and width is one past what QRect::right() gives. It stays 766 for the
        // single "7" as for the eight digits of C01DBEEF, so the label grows to the left.
        EXPECT_EQ(ui().Label32->geometry().x() + ui().Label32->width(), 766);
    }
    EXPECT_TRUE(fakes.dialogs.shown.empty());
}

TEST_F(AboutPage, ShowingThePageSetsTheTopButtons) {
    // Each step starts on the page the step before it left, so the rows must keep alternating
    // between the two pages. The same page is reached by button and by tab, with the same button
    // states expected: they have to follow from the page shown, not from the click that led there.
    struct Step {
        bool byTab;
        QWidget* page;
        bool info, calc, about;
    };
    for (const Step& s : {Step{false, ui().tbssobre, true, true, false},
                          {false, ui().tbsinfo, false, true, true},
                          {true, ui().tbssobre, true, true, false},
                          {true, ui().tbsinfo, false, true, true}}) {
        SCOPED_TRACE(s.page->objectName().toStdString() + (s.byTab ? " by tab" : " by button"));
        if (s.byTab) {
            ClickTab(s.page);
        } else {
            Click(s.page == ui().tbssobre ? ui().BitBtn3 : ui().btnminfo);
        }
        ASSERT_EQ(ui().pgctl->currentWidget(), s.page);
        EXPECT_EQ(ui().btnminfo->isEnabled(), s.info);
        EXPECT_EQ(ui().btnec->isEnabled(), s.calc);
        EXPECT_EQ(ui().BitBtn3->isEnabled(), s.about);
        // Coming to the information page also places the focus, whichever way it was reached.
        if (s.page == ui().tbsinfo) {
            EXPECT_EQ(Focus(), ui().btnAlterar);
        }
    }
}

// Changes the process's working folder for the life of the object.
class WorkingFolder {
  public:
    // The old folder is saved in the initializer list, before the body moves the process away. The
    // target is created if needed, so callers can pass a path that does not exist yet.
    explicit WorkingFolder(const std::filesystem::path& to)
        : saved_(std::filesystem::current_path()) {
        std::filesystem::create_directories(to);
        std::filesystem::current_path(to);
    }
    // The saved folder must still exist at this point: current_path throws when it cannot change
    // to it, and a throw leaving a destructor ends the process.
    ~WorkingFolder() { std::filesystem::current_path(saved_); }

  private:
    std::filesystem::path saved_;
};

TEST_F(AboutPage, TheWorkingFolderFollowsTheProcessAndIsKeptWhole) {
    // Visited short, long and short again, to show that nothing of the long path remains in the
    // label once a shorter one follows.
    const std::filesystem::path shortFolder = folder->Root() / "programa";
    // Deeper than the 149 characters a fixed buffer would hold.
    std::filesystem::path longFolder = folder->Root() / "pasta com espaços e acentuação";
    for (int i = 0; i < 6; ++i) {
        longFolder /= "um nome de pasta bem comprido " + std::to_string(i);
    }
    // The size is in bytes. The six nested names alone bring 6 * 32 = 192 with their separators,
    // so the limit is passed wherever the root lies.
    ASSERT_GT(longFolder.string().size(), 149u);
    for (const std::filesystem::path& f : {shortFolder, longFolder, shortFolder}) {
        // Must stand before ShowAbout, since the label takes the folder when the page is shown. It
        // goes at the end of each pass, so the next one starts from the original folder.
        WorkingFolder cwd(f);
        ShowAbout();
        EXPECT_EQ(ui().Label31->text(),
                  QString::fromStdString(std::filesystem::current_path().string()));
        // Compares with the path asked for, not only with what the process reports. The system
        // reports its working folder with symbolic links resolved, so this needs a root without
        // any.
        EXPECT_EQ(ui().Label31->text(), QString::fromStdString(f.string()));
        // Wider than its label, it is read whole in the tooltip, after the label's hint.
        QTest::mouseMove(ui().Label31, ui().Label31->rect().center());
        EXPECT_EQ(TooltipOver(ui().Label31),
                  QStringLiteral("Este é o diretório de uso do sistema.\n") +
                      QString::fromStdString(f.string()));
    }
    // Makes sure the long path really does not fit the label; otherwise the tooltip check above
    // would prove little.
    EXPECT_GT(
        ui().Label31->fontMetrics().horizontalAdvance(QString::fromStdString(longFolder.string())),
        ui().Label31->width());
}

TEST_F(AboutPage, AWorkingFolderThatIsGoneIsReportedAndTheStepStops) {
    // A first, successful showing gives the label a known text to compare with after the failed
    // one. Going back to the information page then sets the top buttons to the states expected
    // further down.
    ShowAbout();
    const QString shownBefore = ui().Label31->text();
    Click(ui().btnminfo);
    {
        const std::filesystem::path gone = folder->Root() / "apagada";
        // The process enters the folder and the folder is removed beneath it, so asking for the
        // current path fails. The inner block puts the process back in a real folder before the
        // checks and the second try.
        WorkingFolder cwd(gone);
        std::filesystem::remove(gone);
        Click(ui().BitBtn3);
    }
    // The page does change; it is only the filling in that follows which stops. So the About page
    // is up while its button is still enabled and the information button disabled, as the page
    // before had left them.
    ASSERT_EQ(ui().pgctl->currentWidget(), ui().tbssobre);
    ASSERT_EQ(fakes.dialogs.shown.size(), 1u);
    EXPECT_EQ(fakes.dialogs.shown[0].kind, Box::Failure);
    EXPECT_EQ(fakes.dialogs.shown[0].title, "Sistema Dalvek");
    EXPECT_FALSE(fakes.dialogs.shown[0].text.isEmpty());
    // The rest of the step did not run: the labels and the top buttons are as they were.
    EXPECT_EQ(ui().Label31->text(), shownBefore);
    EXPECT_FALSE(ui().btnminfo->isEnabled());
    EXPECT_TRUE(ui().BitBtn3->isEnabled());
    // Back in a folder that exists, the page shows again.
    fakes.dialogs.Clear();
    // A plain click instead of ShowAbout, which would go through the information button, still
    // disabled here. The page is already current, so this also shows that the button repeats the
    // step without a change of page.
    Click(ui().BitBtn3);
    EXPECT_TRUE(fakes.dialogs.shown.empty());
    EXPECT_FALSE(ui().BitBtn3->isEnabled());
}

TEST_F(AboutPage, NothingTypedIntoTheMemoChangesIt) {
    ShowAbout();
    QPlainTextEdit* memo = ui().Memo1;
    const QString text = memo->toPlainText();
    // Gives the memo the focus, lets pending events run and then places the caret. Moving the
    // caret also drops the selection an earlier row left, so each row starts alike.
    auto at = [memo](QTextCursor::MoveOperation where) {
        memo->setFocus();
        QApplication::processEvents();
        memo->moveCursor(where);
    };
    struct Typing {
        const char* what;
        std::function<void()> type;
    };
    // Each row starts where its key would have something to do: Backspace at the end, Delete at
    // the start, a cut with everything selected. At the opposite end the text would stay the same
    // even in an ordinary editor, and the row would prove nothing.
    const Typing typings[] = {
        {"letters, digits and blanks",
         [&] {
             at(QTextCursor::End);
             QTest::keyClicks(memo, "abc 12");
         }},
        {"accented letters",
         [&] {
             at(QTextCursor::Start);
             TypeText(memo, "çãé");
         }},
        {"Backspace",
         [&] {
             at(QTextCursor::End);
             QTest::keyClick(memo, Qt::Key_Backspace);
         }},
        {"Ctrl+Backspace",
         [&] {
             at(QTextCursor::End);
             QTest::keyClick(memo, Qt::Key_Backspace, Qt::ControlModifier);
         }},
        {"Delete",
         [&] {
             at(QTextCursor::Start);
             QTest::keyClick(memo, Qt::Key_Delete);
         }},
        {"Ctrl+Delete",
         [&] {
             at(QTextCursor::Start);
             QTest::keyClick(memo, Qt::Key_Delete, Qt::ControlModifier);
         }},
        {"Ctrl+V",
         [&] {
             at(QTextCursor::Start);
             QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
         }},
        {"Shift+Insert",
         [&] {
             at(QTextCursor::Start);
             QTest::keyClick(memo, Qt::Key_Insert, Qt::ShiftModifier);
         }},
        {"Ctrl+X on a selection",
         [&] {
             at(QTextCursor::Start);
             memo->selectAll();
             QTest::keyClick(memo, Qt::Key_X, Qt::ControlModifier);
         }},
        {"Shift+Delete on a selection",
         [&] {
             at(QTextCursor::Start);
             memo->selectAll();
             QTest::keyClick(memo, Qt::Key_Delete, Qt::ShiftModifier);
         }},
        {"a letter over a selection",
         [&] {
             at(QTextCursor::Start);
             memo->selectAll();
             QTest::keyClick(memo, Qt::Key_Q);
         }},
        {"an input method's text",
         [&] {
             at(QTextCursor::Start);
             // An input method commits its text without any key press, so refusing keys alone
             // would not stop this one.
             QInputMethodEvent commit;
             commit.setCommitString(QStringLiteral("ã"));
             QApplication::sendEvent(memo, &commit);
         }},
    };
    for (const Typing& t : typings) {
        SCOPED_TRACE(t.what);
        // Refilled for each row: the paste rows need something to insert, and a cut that took the
        // memo's text would show as a changed clipboard below.
        QApplication::clipboard()->setText(QStringLiteral("colado"));
        t.type();
        QApplication::processEvents();
        EXPECT_EQ(memo->toPlainText(), text);
        // The refused key must not move the focus on either, unlike Enter, which does.
        EXPECT_EQ(Focus(), memo);
        EXPECT_EQ(QApplication::clipboard()->text(), "colado");
    }
    // Reading stays possible: the caret moves, selects and copies.
    at(QTextCursor::Start);
    QTest::keyClick(memo, Qt::Key_Down);
    QTest::keyClick(memo, Qt::Key_Down);
    // Blocks count from 0, so two steps down from the start reach the third line, past the empty
    // second one. The copied text keeps that line's trailing blank.
    EXPECT_EQ(memo->textCursor().blockNumber(), 2);
    QTest::keyClick(memo, Qt::Key_End, Qt::ShiftModifier);
    QTest::keyClick(memo, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "Este sistema permite que você calcule ");
    EXPECT_EQ(memo->toPlainText(), text);
    EXPECT_TRUE(fakes.dialogs.shown.empty());
}

TEST_F(AboutPage, EnterInTheMemoMovesTheFocusOn) {
    ShowAbout();
    // Kept to show that Enter only moves the focus and leaves no line break behind. The button it
    // reaches is one that the About page keeps enabled.
    const QString text = ui().Memo1->toPlainText();
    ui().Memo1->setFocus();
    QApplication::processEvents();
    PressEnter();
    // The memo is the page's last control; the top buttons come next.
    EXPECT_EQ(Focus(), ui().btnminfo);
    EXPECT_EQ(ui().Memo1->toPlainText(), text);
}

TEST_F(AboutPage, LabelsTakeTheirHintsWhenTheMouseMovesOverThem) {
    ShowAbout();
    struct Row {
        QLabel* label;
        const char* hint;
    };
    const Row rows[] = {
        {ui().Label24, "Esta é a versão de construção do sistema"},
        {ui().Label16, "Esta é a versão de uso do sistema."},
        {ui().Label31, "Este é o diretório de uso do sistema."},
        {ui().Label32, "Este é o número de sério do seu HD."},
        {ui().Label26, "Este sistema foi desenvolvido por Tavelo."},
        {ui().Label25, "Este é o E-Mail de contato do programador."},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.label->objectName().toStdString());
        // Until the mouse has been over it, a label shows the page's hint.
        EXPECT_EQ(TooltipOver(r.label), "Programador: Tavelo");
        // Cleared so that the message read below can only come from this row's mouse move, not
        // from the label before.
        window->statusBar()->clearMessage();

        QTest::mouseMove(r.label, r.label->rect().center());
        const QString hint = QString::fromUtf8(r.hint);
        // The working folder's tooltip shows the folder whole after the hint.
        const QString tip = r.label == ui().Label31 ? hint + "\n" + ui().Label31->text() : hint;
        // Three readings of one move: the stored tooltip, the status bar and the tooltip really
        // shown. For the working folder the two tooltips have a second line with the path, while
        // the status bar keeps to the hint alone.
        EXPECT_EQ(r.label->toolTip(), tip);
        EXPECT_EQ(window->statusBar()->currentMessage(), hint);
        EXPECT_EQ(TooltipOver(r.label), tip);
    }
    // The labels without a hint of their own keep showing the page's.
    EXPECT_EQ(TooltipOver(ui().Label29), "Programador: Tavelo");
    EXPECT_EQ(TooltipOver(ui().Memo1), "Programador: Tavelo");
}

TEST_F(AboutPage, TheContactAddressOpensAMailMessage) {
    ShowAbout();
    const QUrl mail(QStringLiteral("mailto:") + QString::fromUtf8(settings::EmailContato));
    // The right button goes first, while the list is still empty, so an address opened by it could
    // not be mistaken for the left button's.
    QTest::mouseClick(ui().Label25, Qt::RightButton);
    EXPECT_TRUE(fakes.shell.opened.empty());
    QTest::mouseClick(ui().Label25, Qt::LeftButton);
    EXPECT_EQ(fakes.shell.opened, std::vector<QUrl>{mail});
    // Without a mail program nothing is said.
    fakes.shell.result = false;
    QTest::mouseClick(ui().Label25, Qt::LeftButton);
    // The second request is still made, and its failure stays silent; the help button, by
    // contrast, reports one in a dialog.
    EXPECT_EQ(fakes.shell.opened.size(), 2u);
    EXPECT_TRUE(fakes.dialogs.shown.empty());
}

// The guide at its fixed place wins; without it, the one beside the executable; without either,
// the fixed place again, which the desktop then fails to open.
TEST(HelpFile, TheFixedPlaceThenBesideTheExecutable) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const std::filesystem::path root = temp.path().toStdString();
    // The accents and the blank in the folder names make the choice work on paths that are not
    // plain ASCII.
    const std::filesystem::path fixed = root / "instalação" / "Leia-me.txt";
    const std::filesystem::path moved = root / "cópia movida";
    const std::filesystem::path beside = moved / "Leia-me.txt";
    std::filesystem::create_directories(fixed.parent_path());
    std::filesystem::create_directories(moved);
    struct Case {
        bool fixedThere;
        bool besideThere;
        std::filesystem::path expected;
    };
    for (const Case& c : {Case{true, true, fixed}, Case{true, false, fixed},
                          Case{false, true, beside}, Case{false, false, fixed}}) {
        SCOPED_TRACE(std::string(c.fixedThere ? "fixed" : "no fixed") +
                     (c.besideThere ? ", beside" : ", none beside"));
        for (const auto& [path, there] :
             {std::pair{fixed, c.fixedThere}, {beside, c.besideThere}}) {
            // Both files are removed first and written again only if the case wants them, so no
            // case depends on the one before. Removing a file that is not there is no error.
            std::filesystem::remove(path);
            if (there) {
                std::ofstream(path) << "guia\n";
            }
        }
        // The first argument is the guide's full path, the second only the folder to look in; the
        // file name joined to that folder is the function's part.
        EXPECT_EQ(helpFilePath(fixed, moved), c.expected);
    }
}

TEST_F(AboutPage, HelpOpensTheGuideOrSaysItIsMissing) {
    const QUrl guide = QUrl::fromLocalFile(QString::fromUtf8(settings::HelpFile));
    EXPECT_TRUE(std::filesystem::path(settings::HelpFile).is_absolute());
    EXPECT_EQ(std::filesystem::path(settings::HelpFile).filename(), "Leia-me.txt");
    // The failure is tried from two pages, since the dialog must leave the operator on the page
    // where the button was pressed.
    struct Case {
        bool opens;
        QWidget* page;
    };
    for (const Case& c :
         {Case{true, ui().tbsinfo}, {false, ui().tbsinfo}, {false, ui().tbssobre}}) {
        SCOPED_TRACE(c.opens ? "opened" : "missing");
        fakes.shell.result = c.opens;
        fakes.shell.opened.clear();
        if (ui().pgctl->currentWidget() != c.page) {
            ClickTab(c.page);
        }
        Click(ui().BitBtn1);
        // The same address is asked for whether or not it opens: the failure is learned from the
        // desktop's answer, not by giving up beforehand.
        EXPECT_EQ(fakes.shell.opened, std::vector<QUrl>{guide});
        if (c.opens) {
            EXPECT_TRUE(fakes.dialogs.shown.empty());
        } else {
            ASSERT_EQ(fakes.dialogs.shown.size(), 1u);
            EXPECT_EQ(fakes.dialogs.shown[0].kind, Box::Error);
            EXPECT_EQ(fakes.dialogs.shown[0].title, "Error");
            EXPECT_EQ(fakes.dialogs.shown[0].text,
                      "Não foi possível localizar o arquivo Leia-me.txt");
        }
        EXPECT_EQ(ui().pgctl->currentWidget(), c.page);
        fakes.dialogs.Clear();
    }
    // Its accelerator does the same.
    QTest::keyClick(window, Qt::Key_A, Qt::AltModifier);
    // The last pass left one request in the list, so a second one can only come from the
    // accelerator. The wait allows up to five seconds for it to arrive.
    ASSERT_TRUE(QTest::qWaitFor([&] { return fakes.shell.opened.size() == 2; }, 5000));
}

// The desktop answers a while after it was asked (it waits for its program to start, or to
// fail): the window goes on meanwhile, and tells of a failure only when the answer comes, and
// only once for each click; a window closed by then is told nothing.
TEST_F(AboutPage, TheWindowGoesOnWhileTheDesktopOpensTheGuide) {
    // With hold set the requests stay unanswered until Answer is called, which stands in for a
    // slow desktop.
    fakes.shell.hold = true;
    Click(ui().BitBtn1);
    Click(ui().BitBtn1);
    EXPECT_EQ(fakes.shell.opened.size(), 2u);
    EXPECT_TRUE(fakes.dialogs.shown.empty());
    // Changing the page with both requests still open shows that the window is not blocked waiting
    // for them.
    Click(ui().btnec);
    EXPECT_EQ(ui().pgctl->currentWidget(), ui().tbsCalculo);

    fakes.shell.Answer(false);  // no guide there in the tests: it is missing
    // One Answer settles both waiting requests, hence two equal messages. TakeTexts also empties
    // the list, which the next check for no dialogs relies on.
    EXPECT_EQ(fakes.dialogs.TakeTexts(),
              QStringList(2, QStringLiteral("Não foi possível localizar o arquivo Leia-me.txt")));
    Click(ui().BitBtn1);
    fakes.shell.Answer(true);
    EXPECT_TRUE(fakes.dialogs.shown.empty());

    Click(ui().BitBtn1);
    // The window closes with a request still open, so the late answer must find nobody to tell: no
    // dialog, and no use of the closed window.
    CloseWindow();
    fakes.shell.Answer(false);
    EXPECT_TRUE(fakes.dialogs.shown.empty());
}

}  // namespace
