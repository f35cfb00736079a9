#include "app/StartUp.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <exception>

#include "ui/Uprincipal.h"
#include "base/Settings.h"
#include "data/OperatorMessage.h"
#include "data/cards/CardStore.h"
#include "data/Session.h"
#include "data/StandardQueries.h"

namespace startup {

namespace {

// A failure of the start, in the standard error box and on the standard error stream, for a
// start from a terminal or the desktop's log.
void report(platform::Platform& services, const std::string& text) {
    std::string lines = text;
    std::replace(lines.begin(), lines.end(), '\r', '\n');  // the boxes' line breaks
    std::fprintf(stderr, "%s\n", lines.c_str());
    std::fflush(stderr);
    services.dialogs.ShowFailure(QString::fromUtf8(text));
}

}  // namespace

Tfrmprincipal* createMainWindow(platform::Platform& services, const std::string& programFolder) {
    using Outcome = data::CardStore::StartCheck::Outcome;
    data::CardStore::StartCheck check;
    try {
        data::registerHoras(data::Session::Default(), programFolder);
        check = data::openCardStore(data::Session::Default(), data::kAliasHoras,
                                    settings::CopiasMantidas)
                    ->CheckAtStart();
    } catch (const std::exception& e) {
        // Nothing can run without the tables: the failure ends the program.
        report(services, data::operatorMessage(e));
        return nullptr;
    }
    if (!check.message.empty()) {
        report(services, check.message);
    }
    if (check.outcome == Outcome::Refused) {
        return nullptr;
    }
    auto* window = new Tfrmprincipal(services);
    // A damaged database was told about already; its daily check would only say it again.
    if (check.outcome == Outcome::Sound) {
        window->ArmDailyCheck();
        window->ArmPurge();
    }
    return window;
}

}  // namespace startup
