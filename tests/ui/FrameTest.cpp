// The main window's frame: page navigation and its top buttons, the Enter rule, the clock,
// leaving the program and closing the window.
#include <QApplication>
#include <QLocale>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTimer>

#include "tests/support/MainWindowFixture.h"
#include "tests/support/RawDatabase.h"
#include "tests/support/StandardError.h"

namespace {

using testsupport::Box;

const QString kExitRefused = QStringLiteral(
    "Código do Erro: CL654S\rErro ao finalizar o sistema: \r1 - Finalize os calculos ;\r2 - "
    "Finalize a atualização das informações básicas.");

class Frame : public testsupport::MainWindowTest {};

TEST_F(Frame, OpensOnTheInformationPageWithItsQueriesOpen) {
    EXPECT_EQ(ui().pgctl->currentWidget(), ui().tbsinfo);
    EXPECT_TRUE(window->qryInfo.Active());
    EXPECT_TRUE(window->qryFicha.Active());
    EXPECT_FALSE(window->qryFicha2.Active());
    EXPECT_EQ(fakes.sound.played, QStringList{"Sinos.wav"});
    EXPECT_TRUE(fakes.dialogs.shown.empty());
    EXPECT_FALSE(ui().btnminfo->isEnabled());
    EXPECT_TRUE(ui().btnec->isEnabled());
    EXPECT_TRUE(ui().BitBtn3->isEnabled());
    EXPECT_EQ(Focus(), ui().btnAlterar);
}

// The chimes and the destination list wait for the sounds and printers, which the window asks
// for once it is on the screen; the calculation page, where the list is, waits for them rather
// than show an empty list.
class FrameWithSlowDevices : public testsupport::MainWindowTest {
protected:
    bool StartsWindow() const override { return false; }
};

TEST_F(FrameWithSlowDevices, TheChimesAndTheListComeWhenTheSoundsAndPrintersAreReady) {
    fakes.printers.names = {"Epson LX-300 em LPT1:"};
    fakes.devices.hold = true;
    StartWindow();
    EXPECT_EQ(fakes.devices.asked, 1);
    EXPECT_TRUE(fakes.sound.played.isEmpty());
    EXPECT_EQ(ui().ComboBox1->count(), 0);
    EXPECT_TRUE(window->qryFicha.Active()) << "the tables do not wait for the printers";

    fakes.devices.Release();
    EXPECT_EQ(fakes.sound.played, QStringList{"Sinos.wav"});
    EXPECT_EQ(ui().ComboBox1->count(), 1);
    Click(ui().btnec);
    EXPECT_EQ(fakes.devices.waited, 0);
    EXPECT_EQ(ui().ComboBox1->currentText(), "LPT1");
    EXPECT_EQ(fakes.sound.played, QStringList{"Sinos.wav"});
}

TEST_F(FrameWithSlowDevices, TheCalculationPageWaitsForThemAndTheyComeOnce) {
    fakes.printers.names = {"Epson LX-300 em LPT1:"};
    fakes.devices.hold = true;
    StartWindow();
    Click(ui().btnec);
    EXPECT_EQ(fakes.devices.waited, 1);
    ASSERT_EQ(ui().pgctl->currentWidget(), ui().tbsCalculo);
    EXPECT_EQ(ui().ComboBox1->currentText(), "LPT1");
    EXPECT_EQ(fakes.sound.played, QStringList{"Sinos.wav"});

    fakes.devices.Release();
    EXPECT_EQ(fakes.sound.played, QStringList{"Sinos.wav"});
    EXPECT_EQ(ui().ComboBox1->count(), 1);
    EXPECT_TRUE(fakes.dialogs.shown.empty());
}

TEST_F(Frame, WindowMatchesItsLayout) {
    EXPECT_EQ(window->windowTitle(), "Dalvek - Sistema de Calculo de Cartão Ponto");
    EXPECT_EQ(window->size(), QSize(789, 412));
    EXPECT_EQ(ui().Panel1->geometry(), QRect(0, 0, 789, 29));
    EXPECT_EQ(ui().pgctl->geometry(), QRect(0, 29, 789, 364));
    EXPECT_EQ(window->statusBar()->objectName(), "StatusBar1");
    EXPECT_EQ(window->statusBar()->height(), 19);
    EXPECT_FALSE(window->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMinMaxButtonsHint);

    struct Top {
        QPushButton* button;
        const char* caption;
        QRect geometry;
        const char* tip;
        const char* status;
    };
    const Top tops[] = {
        {ui().btnminfo, "&Informações", {2, 2, 103, 25}, "Mostrar Informações", "Mostrar Informações"},
        {ui().btnec, "&Efetuar calculos", {104, 2, 113, 25}, "Efetuar Calculos", "Efetuar Calculos"},
        {ui().BitBtn3, "&Sobre o sistema...", {216, 2, 113, 25}, "Sobre o sistema",
         "informações sobre o sistema"},
        {ui().BitBtn1, "&Ajuda", {328, 2, 75, 25}, "", ""},
        {ui().btnsair, "&Sair", {712, 2, 75, 25}, "Sair", "Sair do sistema"},
    };
    for (const Top& t : tops) {
        SCOPED_TRACE(t.caption);
        EXPECT_EQ(t.button->text(), QString::fromUtf8(t.caption));
        EXPECT_EQ(t.button->geometry(), t.geometry);
        EXPECT_EQ(t.button->toolTip(), QString::fromUtf8(t.tip));
        EXPECT_EQ(t.button->statusTip(), QString::fromUtf8(t.status));
        EXPECT_EQ(t.button->font().pixelSize(), 13);
        EXPECT_EQ(t.button->palette().color(QPalette::Active, QPalette::ButtonText),
                  QColor(0, 0, 0x80));
        EXPECT_FALSE(t.button->icon().isNull());
        EXPECT_EQ(t.button->cursor().shape(),
                  t.button == ui().BitBtn1 ? Qt::ArrowCursor : Qt::PointingHandCursor);
    }
    EXPECT_EQ(ui().pgctl->tabText(0), "&Informações");
    EXPECT_EQ(ui().pgctl->tabText(1), "&Calculos");
    EXPECT_EQ(ui().pgctl->tabText(2), "&Sobre o Sistema...");
    EXPECT_EQ(ui().tbsinfo->toolTip(), "Informações Básicas");
    EXPECT_EQ(ui().tbssobre->toolTip(), "Programador: Tavelo");
}

TEST_F(Frame, TopButtonsFollowThePageByButtonAndByTab) {
    struct Step {
        bool byTab;
        QWidget* page;
        bool info, calc, about;
    };
    const Step steps[] = {
        {false, ui().tbsCalculo, true, false, true}, {false, ui().tbssobre, true, true, false},
        {false, ui().tbsinfo, false, true, true},    {true, ui().tbssobre, true, true, false},
        {true, ui().tbsCalculo, true, false, true},  {true, ui().tbsinfo, false, true, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.page->objectName() + (s.byTab ? " by tab" : " by button"));
        if (s.byTab) {
            ClickTab(s.page);
        } else {
            Click(s.page == ui().tbsinfo       ? ui().btnminfo
                  : s.page == ui().tbsCalculo ? ui().btnec
                                              : ui().BitBtn3);
        }
        EXPECT_EQ(ui().pgctl->currentWidget(), s.page);
        EXPECT_EQ(ui().btnminfo->isEnabled(), s.info);
        EXPECT_EQ(ui().btnec->isEnabled(), s.calc);
        EXPECT_EQ(ui().BitBtn3->isEnabled(), s.about);
        EXPECT_TRUE(ui().BitBtn1->isEnabled());
        EXPECT_TRUE(ui().btnsair->isEnabled());
    }
    EXPECT_TRUE(fakes.dialogs.shown.empty());
}

TEST_F(Frame, EnterMovesTheFocusOnAndInsertsNothing) {
    Click(ui().btnAlterar);
    ASSERT_EQ(Focus(), ui().edtnomeemp);
    QTest::keyClicks(ui().edtnomeemp, "ACME");
    PressEnter();
    EXPECT_EQ(ui().edtnomeemp->text(), "ACME");
    EXPECT_EQ(Focus(), ui().edtpn1);

    // Also in the multi-line memo of the About page.
    Click(ui().BitBtn3);
    const QString memo = ui().Memo1->toPlainText();
    ui().Memo1->setFocus();
    PressEnter();
    EXPECT_NE(Focus(), ui().Memo1);
    EXPECT_EQ(ui().Memo1->toPlainText(), memo);
}

TEST_F(Frame, TheClockShowsTimeAndLongDateAndTurnsAtMidnight) {
    auto* timer = window->findChild<QTimer*>("Timer1");
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 1000);
    timer->setInterval(5);
    auto tick = [&] {
        const QString before = ui().Label19->text();
        ASSERT_TRUE(QTest::qWaitFor([&] { return ui().Label19->text() != before; }, 2000));
    };
    fakes.clock.now = QDateTime(QDate(2026, 12, 22), QTime(23, 59, 59));
    tick();
    EXPECT_EQ(ui().Label19->text(), "23:59:59");
    EXPECT_EQ(ui().Label20->text(), QLocale().toString(QDate(2026, 12, 22), QLocale::LongFormat));
    fakes.clock.now = QDateTime(QDate(2026, 12, 23), QTime(0, 0, 0));
    tick();
    EXPECT_EQ(ui().Label19->text(), "00:00:00");
    EXPECT_EQ(ui().Label20->text(), QLocale().toString(QDate(2026, 12, 23), QLocale::LongFormat));
}

TEST_F(Frame, LeavingIsRefusedWhileACardIsPending) {
    window->qryFicha.Insert();
    Click(ui().btnsair);
    ASSERT_TRUE(window);
    EXPECT_EQ(fakes.dialogs.TakeTexts(), QStringList{kExitRefused});
    EXPECT_EQ(window->qryFicha.State(), data::DataSetState::Insert);
    EXPECT_TRUE(window->isVisible());
}

TEST_F(Frame, LeavingIsRefusedWhileTheCompanyIsBeingEdited) {
    Click(ui().btnAlterar);
    Click(ui().btnsair);
    ASSERT_TRUE(window);
    EXPECT_EQ(fakes.dialogs.TakeTexts(), QStringList{kExitRefused});
    EXPECT_NE(window->qryInfo.State(), data::DataSetState::Browse);
}

TEST_F(Frame, LeavingWithNothingPendingThanksAndCloses) {
    Click(ui().btnsair);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window);
    for (QWidget* w : QApplication::topLevelWidgets()) {
        EXPECT_NE(w->objectName(), "frmprincipal");  // destroyed, not hidden
    }
    EXPECT_EQ(fakes.dialogs.TakeTexts(),
              QStringList{QStringLiteral("Obrigado por utilizar nossos sistemas.")});
}

TEST_F(Frame, ClosingThroughTheDesktopKeepsAPendingCard) {
    window->qryFicha.Insert();
    EXPECT_FALSE(window->close());
    ASSERT_TRUE(window);
    EXPECT_EQ(fakes.dialogs.TakeTexts(), QStringList{kExitRefused});
    EXPECT_EQ(window->qryFicha.State(), data::DataSetState::Insert);

    window->qryFicha.Cancel();
    EXPECT_TRUE(window->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window);
    EXPECT_TRUE(fakes.dialogs.shown.empty());  // no thanks when not leaving through "Sair"
}

class FrameWithoutInfoTable : public testsupport::MainWindowTest {
protected:
    bool StartsWindow() const override { return false; }
};

TEST_F(FrameWithoutInfoTable, ShowsTheEnginesErrorAndLeavesTheCardQueryClosed) {
    testsupport::RawDatabase(folder->DatabaseFile()).Exec("DROP TABLE Info");
    StartWindow();
    ASSERT_EQ(fakes.dialogs.shown.size(), 2u);  // the page's show step, then the window's
    const QString path = QString::fromStdString(folder->DatabaseFile().string());
    for (const Box& b : fakes.dialogs.shown) {
        EXPECT_EQ(b.kind, Box::Failure);
        EXPECT_EQ(b.title, "Sistema Dalvek");
        // A Portuguese sentence first, then the engine's text with the file's path.
        const QStringList lines = b.text.split(QLatin1Char('\r'));
        ASSERT_EQ(lines.size(), 2) << b.text.toStdString();
        EXPECT_EQ(lines[0], "A tabela Info não foi encontrada no banco de dados.");
        EXPECT_TRUE(lines[1].contains("no such table: Info")) << b.text.toStdString();
        EXPECT_TRUE(lines[1].contains(path)) << b.text.toStdString();
    }
    EXPECT_FALSE(window->qryInfo.Active());
    EXPECT_FALSE(window->qryFicha.Active());
    EXPECT_TRUE(window->isVisible());
}

// The box has the code only; standard error also has the refusal's own text.
TEST_F(Frame, AnInvalidTimeInTheFocusedEditStopsNavigationWithItsCode) {
    Click(ui().btnAlterar);
    TypeInto(ui().edtpn1, "2500");
    ASSERT_EQ(Focus(), ui().edtpn1);
    testsupport::StandardErrorCapture standardError;
    // Alt+E clicks the top button without moving the focus out of the edit first.
    QTest::keyClick(ui().edtpn1, Qt::Key_E, Qt::AltModifier);
    // An accelerator presses the button and clicks it a moment later.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fakes.dialogs.shown.empty(); }, 2000));
    EXPECT_EQ(fakes.dialogs.TakeTexts(),
              QStringList{"Código do Erro: CL324M\rImpossível abrir tela de Calculos."});
    EXPECT_EQ(standardError.Lines("Sistema Dalvek: "),
              std::vector<std::string>{"Sistema Dalvek: CL324M: '25:00' não é uma hora válida "
                                       "para o campo P_Noturno1."});
    EXPECT_EQ(ui().pgctl->currentWidget(), ui().tbsinfo);
    EXPECT_EQ(Focus(), ui().edtpn1);
    EXPECT_EQ(ui().edtpn1->selectedText(), "25:00");
}

}  // namespace

namespace {

// The status bar shows the hint of the control under the pointer, or of its nearest enclosing
// control that has one, whichever control the pointer came from.
TEST_F(Frame, TheStatusBarShowsTheNearestHintWhereverThePointerComesFrom) {
    struct Step {
        QWidget* over;
        QPoint at;  // in `over`; the centre when null
        const char* status;
    };
    Click(ui().btnminfo);
    const Step steps[] = {
        {ui().btnAlterar, {}, "Alterar informações básicas"},
        {ui().Label5, {}, "Informações Básicas"},  // from a control with a hint of its own
        {ui().btnAlterar, {}, "Alterar informações básicas"},
        {ui().Panel2, {470, 200}, "Informações Básicas"},  // the bare panel, from the button
        {ui().Label21, {}, "Informações Básicas"},         // the clock's caption
        {ui().btnsair, {}, "Sair do sistema"},
        {ui().Panel1, {600, 14}, ""},  // the top bar has no hint
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.over->objectName().toStdString());
        QTest::mouseMove(s.over, s.at.isNull() ? s.over->rect().center() : s.at);
        QApplication::processEvents();
        EXPECT_EQ(window->statusBar()->currentMessage(), QString::fromUtf8(s.status));
    }
    Click(ui().BitBtn3);
    for (QWidget* w : {static_cast<QWidget*>(ui().Label24), static_cast<QWidget*>(ui().Label29)}) {
        QTest::mouseMove(w, w->rect().center());
        QApplication::processEvents();
    }
    EXPECT_EQ(window->statusBar()->currentMessage(), "Programador: Tavelo");
}

// A message of the program's stays in the status bar while the pointer goes over controls with
// hints of their own or inherited, until the operator's next click or key in the window, or its
// time; then the hint under the pointer is back at once, or, where no hint applies, the message
// stays until the pointer meets one.
TEST_F(Frame, AMessageOfTheProgramHoldsTheStatusBarUntilTheNextClickOrKeyOrItsTime) {
    EXPECT_EQ(window->property("statusMessageMs").toInt(), 10000);
    const QString message = QStringLiteral("Arquivo gravado: /tmp/fichas.pdf (3 cartões)");
    enum class End { Click, Key, Time };
    struct Case {
        const char* name;
        End end;
        QWidget* at;  // where the pointer is when the message ends
        QPoint point;
        const char* status;  // the status bar's text then
    };
    const Case cases[] = {
        {"a click on a label", End::Click, ui().Label21, {}, "Informações Básicas"},
        {"a key over a button", End::Key, ui().btnsair, {}, "Sair do sistema"},
        {"its time over a button", End::Time, ui().btnsair, {}, "Sair do sistema"},
        {"its time over a bare panel", End::Time, ui().Panel2, {470, 200}, "Informações Básicas"},
        {"a click where no hint applies", End::Click, ui().Panel1, {600, 14}, nullptr},
    };
    const auto moveTo = [](QWidget* w, QPoint at = {}) {
        QTest::mouseMove(w, at.isNull() ? w->rect().center() : at);
        QApplication::processEvents();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        moveTo(ui().btnAlterar);
        // Ending by a click or a key, the message has all the time it needs.
        window->setProperty("statusMessageMs", c.end == End::Time ? 50 : 600000);
        window->ShowStatusMessage(message);
        if (c.end != End::Time) {
            for (QWidget* w : std::initializer_list<QWidget*>{ui().Label5, ui().btnAlterar,
                                                              ui().btnsair, ui().Label21}) {
                moveTo(w);
                EXPECT_EQ(window->statusBar()->currentMessage(), message)
                    << w->objectName().toStdString();
            }
        }
        moveTo(c.at, c.point);
        switch (c.end) {
            case End::Click:
                QTest::mouseClick(c.at, Qt::LeftButton, {},
                                  c.point.isNull() ? c.at->rect().center() : c.point);
                break;
            case End::Key:
                ASSERT_NE(Focus(), nullptr);
                QTest::keyClick(Focus(), Qt::Key_Shift);
                break;
            case End::Time:
                EXPECT_TRUE(QTest::qWaitFor(
                    [&] { return window->statusBar()->currentMessage() != message; }, 5000));
                break;
        }
        QApplication::processEvents();
        if (c.status != nullptr) {
            EXPECT_EQ(window->statusBar()->currentMessage(), QString::fromUtf8(c.status));
        } else {
            EXPECT_EQ(window->statusBar()->currentMessage(), message);
            moveTo(ui().btnsair);
            EXPECT_EQ(window->statusBar()->currentMessage(), "Sair do sistema");
        }
    }
    EXPECT_TRUE(fakes.dialogs.shown.empty());
}

// A top button and the tab of its page share a letter: on the About page Alt+I shows the
// information page, as its button does.
TEST_F(Frame, AltIOnTheAboutPageShowsTheInformationPage) {
    Click(ui().BitBtn3);
    ASSERT_EQ(ui().pgctl->currentWidget(), ui().tbssobre);
    QTest::keyClick(Focus(), Qt::Key_I, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ui().pgctl->currentWidget() == ui().tbsinfo; }, 2000));
    QApplication::processEvents();
    EXPECT_FALSE(ui().btnminfo->isEnabled());
    EXPECT_TRUE(ui().BitBtn3->isEnabled());
    EXPECT_EQ(Focus(), ui().btnAlterar);  // its show step ran
    EXPECT_TRUE(fakes.dialogs.shown.empty());
}

// A night-period time that does not convert, left by a click on a top button, is refused as
// when it is left by Tab: the conversion error in the standard box, once, and the operator
// stays in the edit on the information page.
TEST_F(Frame, AnInvalidTimeLeftByAClickOnATopButtonShowsTheConversionError) {
    Click(ui().btnAlterar);
    struct Case {
        QLineEdit* edit;
        QPushButton* top;
        const char* column;
    };
    for (const Case& c : {Case{ui().edtpn1, ui().btnec, "P_Noturno1"},
                          Case{ui().edtpn2, ui().BitBtn3, "P_Noturno2"}}) {
        SCOPED_TRACE(c.column);
        TypeInto(c.edit, "2500");
        Click(c.top);
        RunQueuedCalls();  // the check of the left edit, and anything it queued
        ASSERT_EQ(fakes.dialogs.shown.size(), 1u)
            << fakes.dialogs.TakeTexts().join("|").toStdString();
        EXPECT_EQ(fakes.dialogs.shown[0].kind, Box::Failure);
        EXPECT_EQ(fakes.dialogs.shown[0].title, "Sistema Dalvek");
        EXPECT_EQ(fakes.dialogs.shown[0].text,
                  QStringLiteral("'25:00' não é uma hora válida para o campo ") + c.column + ".");
        EXPECT_EQ(ui().pgctl->currentWidget(), ui().tbsinfo);
        EXPECT_EQ(Focus(), c.edit);
        EXPECT_EQ(c.edit->selectedText(), "25:00");
        EXPECT_TRUE(window->qryInfo.Pending());
        fakes.dialogs.Clear();
        TypeInto(c.edit, "2200");  // corrected, so the next edit can be left
    }
}

}  // namespace
