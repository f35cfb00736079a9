#include "app/StartUp.h"

#include <cstdio>
#include <exception>

#include "app/Uprincipal.h"
#include "data/Session.h"
#include "data/StandardQueries.h"

namespace startup {

Tfrmprincipal* createMainWindow(platform::Platform& services, const std::string& programFolder) {
    try {
        data::registerHoras(data::Session::Default(), programFolder);
    } catch (const std::exception& e) {
        // Nothing can run without the tables: the failure ends the program. Its text also goes
        // to the standard error stream, for a start from a terminal or the desktop's log.
        std::fprintf(stderr, "%s\n", e.what());
        std::fflush(stderr);
        services.dialogs.ShowFailure(QString::fromUtf8(e.what()));
        return nullptr;
    }
    return new Tfrmprincipal(services);
}

}  // namespace startup
