// The real main window, offscreen, in a process of its own, started as the program starts
// (the alias pointed at Dados/ beside this executable), with the operator's answers and the
// desktop faked: clicks "&Ajuda" and tells what the desktop was asked to open, and what the
// window did when the desktop could not. Copied into a folder of its own, it is a moved copy
// of the program.
//
//   dalvek-help-driver [sem-programa]
//
// The desktop opens what exists; with "sem-programa" it has no program for text files and
// opens nothing. Writes one line for each thing asked of the desktop, each box shown and the
// guide's own viewer:
//   open <local file>     the desktop was asked to open that file
//   box <text>            a box the window showed
//   viewer <title>        the program showed the guide in its own window, with that title;
//                         then, each on a line of its own when true:
//   shows <local file>    its text is that file's, whole
//   read-only             it is read-only, and a key typed into it changes nothing
//   closed                Esc closed it
// and ends with 0 once the click is done, 1 when the window could not start.
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <cstdio>
#include <cstring>

#include "app/StartUp.h"
#include "tests/support/FakePlatform.h"
#include "tests/ui/CardSteps.h"
#include "ui/HelpViewer.h"
#include "ui/Uprincipal.h"
#include "ui_Uprincipal.h"

namespace {

void say(const QString& line) {
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

// Opens what exists, unless it has no program for text files, and tells what it was asked.
class TellingShell : public platform::Shell {
  public:
    explicit TellingShell(bool opensText) : opensText_(opensText) {}
    void Open(const QUrl& url, QObject* context, std::function<void(bool)> opened) override {
        say(QStringLiteral("open ") + url.toLocalFile());
        if (opened && context) {
            opened(opensText_ && QFileInfo::exists(url.toLocalFile()));
        }
    }

  private:
    bool opensText_;
};

void reportBoxes(testsupport::FakeDialogs& dialogs) {
    for (const testsupport::Box& box : dialogs.shown) {
        say(QStringLiteral("box ") + box.text);
    }
    dialogs.Clear();
}

// Looks at the guide's viewer as the operator would, then closes it with Esc.
void reportViewer(Tfrmprincipal* window) {
    QPointer<HelpViewer> viewer = window->findChild<HelpViewer*>();
    if (viewer == nullptr || !QTest::qWaitForWindowExposed(viewer)) {
        return;
    }
    say(QStringLiteral("viewer ") + viewer->windowTitle());
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/Leia-me.txt");
    QFile guide(beside);
    if (guide.open(QIODevice::ReadOnly) &&
        viewer->Text()->toPlainText() == QString::fromUtf8(guide.readAll())) {
        say(QStringLiteral("shows ") + beside);
    }
    const QString before = viewer->Text()->toPlainText();
    viewer->Text()->setFocus();
    QTest::keyClicks(viewer->Text(), QStringLiteral("x"));
    QTest::keyClick(viewer->Text(), Qt::Key_Backspace);
    QTest::keyClick(viewer->Text(), Qt::Key_Delete);
    if (viewer->Text()->isReadOnly() && viewer->Text()->toPlainText() == before) {
        say(QStringLiteral("read-only"));
    }
    QTest::keyClick(viewer->Text(), Qt::Key_Escape);
    if (QTest::qWaitFor([&] { return viewer.isNull(); }, 5000)) {
        say(QStringLiteral("closed"));
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const bool opensText = !(argc > 1 && std::strcmp(argv[1], "sem-programa") == 0);
    testsupport::FakePlatform fakes;
    TellingShell shell(opensText);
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
    reportViewer(window);
    reportBoxes(fakes.dialogs);
    window->close();
    delete window;
    return 0;
}
