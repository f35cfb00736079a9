/*
 * Drives the real main window through simulated mouse and keyboard events. Starting it first
 * builds the services from the fakes, then the window that uses them. The input helpers run the
 * event loop after acting, so a test sees the result at once, except TypeText, which leaves that
 * to its caller. Closing does nothing when the window is already gone, so a test may close it
 * before TearDown does.
 */
#include "tests/support/MainWindowFixture.h"

#include <QApplication>
#include <QTabBar>
#include <QTimer>
#include <memory>

#include "app/StartUp.h"

namespace testsupport {

void MainWindowTest::SetUp() {
    if (StartsWindow()) {
        StartWindow();
    }
}

void MainWindowTest::TearDown() { CloseWindow(); }

void MainWindowTest::StartWindow() {
    // The window is given *services, so this must be filled before it and stay until the window is
    // gone.
    services.emplace(fakes.Get());
    window = new Tfrmprincipal(*services, folder->Session());
    window->show();
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QApplication::processEvents();
}

Tfrmprincipal* MainWindowTest::StartAsTheProgram() {
    services.emplace(fakes.Get());
    Tfrmprincipal* created =
        startup::createMainWindow(*services, folder->ProgramFolder().string());
    // A refused start leaves window unset, so CloseWindow has nothing to do at the end of the
    // test.
    if (created != nullptr) {
        window = created;
        window->show();
        QApplication::processEvents();
    }
    return created;
}

bool MainWindowTest::AMainWindowExists() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<Tfrmprincipal*>(w) != nullptr) {
            return true;
        }
    }
    return false;
}

void MainWindowTest::CloseWindow() {
    if (!window) {
        return;
    }
    // Pending edits are dropped before close(), so that closing does not meet them.
    for (data::Query* q : {&window->qryFicha, &window->qryInfo}) {
        if (q->Pending()) {
            q->Cancel();
        }
    }
    window->close();
    // Carries out any deleteLater() at once. If that destroyed the window, the QPointer is null
    // and the delete below does nothing; otherwise the delete destroys it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete window.data();
}

void MainWindowTest::Click(QAbstractButton* button) {
    QTest::mouseClick(button, Qt::LeftButton);
    QApplication::processEvents();
}

void MainWindowTest::ClickTab(QWidget* page) {
    QTabBar* bar = ui().pgctl->tabBar();
    const int index = ui().pgctl->indexOf(page);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    QApplication::processEvents();
}

void MainWindowTest::TypeInto(QWidget* edit, const QString& text) {
    edit->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    // Ctrl+A selects the old text, so the first key typed replaces it; with empty text nothing is
    // typed and the old text stays.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    TypeText(edit, text);
    QApplication::processEvents();
}

void MainWindowTest::TypeText(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClick(widget, c.toLatin1());
        } else {
            // Qt's test keyboard knows ASCII keys only; other characters arrive as typed text.
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
}

void MainWindowTest::PressEnter() {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
}

void MainWindowTest::RunQueuedCalls() {
    for (int round = 0; round < 2; ++round) {
        // Shared with the timer's lambda, because a failed wait returns from here while the timer
        // may still fire later.
        const auto ran = std::make_shared<bool>(false);
        QTimer::singleShot(0, qApp, [ran] { *ran = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return *ran; }, 10000));
    }
}

QWidget* MainWindowTest::Focus() const { return QApplication::focusWidget(); }

}  // namespace testsupport
