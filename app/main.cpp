// The program body: the splash, the alias "Horas" pointed at Dados/ beside the executable,
// the main window, and the event loop until that window closes.
#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "app/USplash.h"
#include "app/Uprincipal.h"
#include "data/Alias.h"
#include "data/Session.h"
#include "platform/AppInfo.h"
#include "platform/CupsDestinationOpener.h"
#include "platform/CupsPrinters.h"
#include "platform/QtDialogs.h"
#include "platform/QtServices.h"
#include "ui/Looks.h"

namespace {

// Points the alias "Horas" at the folder Dados/ beside the executable, replacing what an
// earlier start registered, so a moved installation finds its own tables.
void registerAlias() {
    data::Session& session = data::Session::Default();
    session.Close();
    data::AliasConfig config;
    config.Load();
    config.DeleteAlias("Horas");
    std::string path = QCoreApplication::applicationDirPath().toStdString();
    if (path.empty() || path.back() != '/') {
        path += '/';
    }
    path += "Dados/";
    config.AddStandardAlias("Horas", path, "PARADOX");
    config.Save();
    session.Open();
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(platform::kApplicationTitle);
    QApplication::setDesktopFileName(QStringLiteral("sistema-dalvek"));
    looks::installFontSubstitutes();
    QTranslator qtTexts;
    if (qtTexts.load(QLocale(QStringLiteral("pt_BR")), QStringLiteral("qtbase"),
                     QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QApplication::installTranslator(&qtTexts);
    }

    showSplash();

    platform::QtDialogs dialogs;
    try {
        registerAlias();
    } catch (const std::exception& e) {
        // Nothing can run without the tables: the failure ends the program.
        dialogs.ShowFailure(QString::fromUtf8(e.what()));
        return 1;
    }

    platform::QtSound sound;
    platform::DesktopShell shell;
    platform::SystemClock clock;
    platform::StatvfsVolumes volumes;
    platform::CupsPrinters printers;
    platform::CupsDestinationOpener destinations;
    platform::Platform services{dialogs, sound, shell, clock, volumes, printers, destinations};

    auto* window = new Tfrmprincipal(services);
    dialogs.SetParent(window);
    window->show();
    // The splash stays open behind the main window; some desktops keep splash windows above
    // the others unless told.
    frmSplash->lower();
    window->raise();
    window->activateWindow();
    return QApplication::exec();
}
