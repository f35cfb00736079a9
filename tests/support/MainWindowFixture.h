#pragma once

#include <gtest/gtest.h>

#include <QPointer>
#include <QTest>
#include <memory>
#include <optional>

#include "ui/Uprincipal.h"
#include "tests/support/FakePlatform.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempDataFolder.h"
#include "ui_Uprincipal.h"

namespace testsupport {

// The real main window over a temporary data folder (in the folder's session), with the
// platform's fakes.
class MainWindowTest : public ::testing::Test {
protected:
    MainWindowTest() = default;
    // Over a data folder in the given layout (the package's: Dados a link).
    explicit MainWindowTest(TempDataFolder::Layout layout)
        : folder(std::make_unique<TempDataFolder>(TempDataFolder::Tables::Created, layout)) {}

    void SetUp() override;
    void TearDown() override;

    // Creates and shows the window (its show step runs); SetUp does it unless told not to.
    void StartWindow();
    // Starts as the program does (startup::createMainWindow over the folder's program folder:
    // the alias steps, the looks at the database, the window with its daily check armed) and
    // shows the window it made; nullptr, with no window, when the start was refused.
    Tfrmprincipal* StartAsTheProgram();
    // Whether any main window exists.
    static bool AMainWindowExists();
    // Closes the window, dropping anything pending, and waits until it is gone.
    void CloseWindow();
    virtual bool StartsWindow() const { return true; }

    Ui::Tfrmprincipal& ui() const { return *window->Form(); }
    void Click(QAbstractButton* button);
    void ClickTab(QWidget* page);
    // Focuses an edit, selects its text and types over it.
    void TypeInto(QWidget* edit, const QString& text);
    void PressEnter();
    // Types text into a widget key by key, accented characters included.
    static void TypeText(QWidget* widget, const QString& text);
    // Returns once every call queued for the event loop so far has run (the check of an edit
    // just left, say), and the calls those queued in turn: a call queued after them runs last.
    static void RunQueuedCalls();
    QWidget* Focus() const;

    std::unique_ptr<TempDataFolder> folder = std::make_unique<TempDataFolder>();
    FakePlatform fakes;
    std::optional<platform::Platform> services;
    QPointer<Tfrmprincipal> window;
};

}  // namespace testsupport
