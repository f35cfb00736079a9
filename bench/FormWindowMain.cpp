// The floor of the start-up benchmark: the program's own forms and nothing else. The same
// process-wide set-up, the splash, the main window's form (app/Uprincipal.ui) with the same
// fonts, colours and pictures, shown and centred the way the program shows its window, and the
// event loop run until the window is closed (or, here, until it is idle). No database, no
// sound, no printers, no handlers.
#include <QApplication>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>

#include "ui/FormLooks.h"
#include "ui/USplash.h"
#include "ui_Uprincipal.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    prepareApplication();
    startup::speakPortuguese();

    showSplash();

    auto* window =
        new QMainWindow(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    Ui::Tfrmprincipal form;
    form.setupUi(window);
    window->setAttribute(Qt::WA_DeleteOnClose);
    dressMainForm(*window, form);
    window->show();
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        window->move(screen->availableGeometry().center() - window->rect().center());
    }
    frmSplash->lower();
    window->raise();
    window->activateWindow();
    return QApplication::exec();
}
