#include "app/StartUp.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <algorithm>
#include <cstdio>
#include <exception>

#include "app/Uprincipal.h"
#include "data/OperatorMessage.h"
#include "data/Session.h"
#include "data/StandardQueries.h"

namespace startup {

QString speakPortuguese() {
    const QLocale portuguese(QLocale::Portuguese, QLocale::Brazil);
    if (QLocale::system().language() == QLocale::C) {
        QLocale::setDefault(portuguese);
    }
    auto* qtTexts = new QTranslator(QCoreApplication::instance());
    if (!qtTexts->load(portuguese, QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete qtTexts;
        return {};
    }
    QCoreApplication::installTranslator(qtTexts);
    return qtTexts->filePath();
}

Tfrmprincipal* createMainWindow(platform::Platform& services, const std::string& programFolder) {
    try {
        data::registerHoras(data::Session::Default(), programFolder);
    } catch (const std::exception& e) {
        // Nothing can run without the tables: the failure ends the program. Its text also goes
        // to the standard error stream, for a start from a terminal or the desktop's log.
        const std::string text = data::operatorMessage(e);
        std::string line = text;
        std::replace(line.begin(), line.end(), '\r', '\n');
        std::fprintf(stderr, "%s\n", line.c_str());
        std::fflush(stderr);
        services.dialogs.ShowFailure(QString::fromStdString(text));
        return nullptr;
    }
    return new Tfrmprincipal(services);
}

}  // namespace startup
