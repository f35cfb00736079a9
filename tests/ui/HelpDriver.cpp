// The real main window, offscreen, in a process of its own, started as the program starts
// (the alias pointed at Dados/ beside this executable), with the operator's answers and the
// desktop faked: clicks "&Ajuda" and tells what the desktop was asked to open. Copied into a
// folder of its own, it is a moved copy of the program.
//
//   dalvek-help-driver
//
// Writes one line for each thing asked of the desktop and each box shown:
//   open <local file>     the desktop was asked to open that file (and could, when it exists)
//   box <text>            a box the window showed
// and ends with 0 once the click is done, 1 when the window could not start.
#include <QApplication>
#include <QFileInfo>
#include <cstdio>

#include "app/StartUp.h"
#include "ui/Uprincipal.h"
#include "tests/ui/CardSteps.h"
#include "tests/support/FakePlatform.h"
#include "ui_Uprincipal.h"

namespace {

void say(const QString& line) {
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

// Opens what exists, as the desktop would, and tells what it was asked.
class TellingShell : public platform::Shell {
  public:
    bool Open(const QUrl& url) override {
        say(QStringLiteral("open ") + url.toLocalFile());
        return QFileInfo::exists(url.toLocalFile());
    }
};

void reportBoxes(testsupport::FakeDialogs& dialogs) {
    for (const testsupport::Box& box : dialogs.shown) {
        say(QStringLiteral("box ") + box.text);
    }
    dialogs.Clear();
}

}  // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    testsupport::FakePlatform fakes;
    TellingShell shell;
    platform::Platform services{fakes.dialogs,      fakes.sound,   shell,
                                fakes.clock,        fakes.volumes, fakes.printers,
                                fakes.destinations, fakes.files,   fakes.devices};
    Tfrmprincipal* window =
        startup::createMainWindow(services, QCoreApplication::applicationDirPath().toStdString());
    if (window == nullptr) {
        reportBoxes(fakes.dialogs);
        return 1;
    }
    window->show();
    QApplication::processEvents();
    reportBoxes(fakes.dialogs);
    cardsteps::click(window->Form()->BitBtn1);
    reportBoxes(fakes.dialogs);
    window->close();
    delete window;
    return 0;
}
