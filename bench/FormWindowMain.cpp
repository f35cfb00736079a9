// The floor of the start-up benchmark: what showing the program's window takes, and nothing of
// the program's own. The same process-wide set-up (font substitutes, Qt's Portuguese texts), the
// splash, the main window's form (app/Uprincipal.ui) with the same fonts, colours and pictures,
// left as the program's first showing leaves it (the information page, its top button and its
// edits disabled, the clock showing the time and the date, the focus on "&Alterar"), shown and
// centred the way the program shows its window, and the event loop run until the window is
// closed (or, here, until it is idle). No alias, database, sound, printers or handlers.
// bench_process checks, before it measures, that this window's picture is the program's.
#include <QApplication>
#include <QDateTime>
#include <QGuiApplication>
#include <QLocale>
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
    // As the window's first showing leaves it: the information page's show step and the clock.
    form.pgctl->setCurrentWidget(form.tbsinfo);
    form.btnminfo->setEnabled(false);
    form.Panel3->setEnabled(false);
    form.btnSalvar->setEnabled(false);
    form.btnCancelar->setEnabled(false);
    const QDateTime now = QDateTime::currentDateTime();
    form.Label19->setText(now.toString(QStringLiteral("hh:mm:ss")));
    form.Label20->setText(QLocale().toString(now.date(), QLocale::LongFormat));
    form.btnAlterar->setFocus();

    // Centred before it is on the screen, as the program centres its window while it is being
    // shown: the pointer never meets the top buttons on the way.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        window->move(screen->availableGeometry().center() - window->rect().center());
    }
    window->show();
    frmSplash->lower();
    window->raise();
    window->activateWindow();
    return QApplication::exec();
}
