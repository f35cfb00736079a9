// The program body: the splash, the alias "Horas" pointed at Dados/ beside the executable,
// the main window, and the event loop until that window closes.
#include <QApplication>
#include <cstdio>

#include "base/Settings.h"
#include "ui/FormLooks.h"
#include "app/RealServices.h"
#include "app/StartUp.h"
#include "ui/USplash.h"
#include "ui/Uprincipal.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // The sounds' and the printers' libraries are loaded on a thread of their own once the
    // window is on the screen.
    platform::DeviceModule devices(platform::DeviceModule::locate(settings::DevicesModule));
    prepareApplication();
    if (startup::speakPortuguese().isEmpty()) {
        std::fprintf(stderr,
                     "Os textos do Qt em português (pacote qt6-translations-l10n) não "
                     "foram encontrados.\n");
    }

    showSplash();

    RealServices real(devices);
    platform::Platform services = real.Get();

    // The alias "Horas" is pointed at Dados/ beside the executable, replacing what an earlier
    // start registered, so a moved installation finds its own tables; a failure there ends the
    // program.
    auto* window =
        startup::createMainWindow(services, QCoreApplication::applicationDirPath().toStdString());
    if (window == nullptr) {
        return 1;
    }
    real.dialogs.SetParent(window);
    window->show();
    // The splash stays open behind the main window; some desktops keep splash windows above
    // the others unless told.
    frmSplash->lower();
    window->raise();
    window->activateWindow();
    return QApplication::exec();
}
