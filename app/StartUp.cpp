#include "app/StartUp.h"

#include <sys/stat.h>
#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>

#include "ui/Uprincipal.h"
#include "data/cards/Backups.h"
#include "data/sqlite/CompanionFiles.h"
#include "data/EngineError.h"
#include "data/sqlite/Integrity.h"
#include "data/OperatorMessage.h"
#include "data/Session.h"
#include "data/StandardQueries.h"
#include "data/TableShape.h"
#include "data/pg/PgDatabase.h"
#include "data/pg/ServerSchema.h"

namespace fs = std::filesystem;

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

enum class Database { Sound, Damaged, Refused };

// The looks at the database that every start can afford, however many cards it holds: that it
// opens as a database, that its tables have the columns the program reads and writes, and that
// the files beside it can be written. Reading every page is for the daily check, off this
// thread. A database that is missing, locked or not allowed is left for the window to report
// when it opens its tables, as before.
Database checkDatabase(platform::Platform& services, const fs::path& database) {
    std::error_code ec;
    if (!fs::exists(database, ec)) {
        return Database::Sound;
    }
    std::vector<data::ShapeProblem> problems;
    try {
        problems = data::checkTableShape(database);
    } catch (const data::EngineError& e) {
        if (!data::isDamage(e)) {
            return Database::Sound;
        }
        const auto backups = data::Backups(database).List();
        report(services, data::damagedDatabaseMessage(
                             database, e.what(),
                             backups.empty() ? std::nullopt : std::optional(backups.front())));
        return Database::Damaged;
    }
    // A month of typing must never go into tables that cannot store it: the start ends here,
    // and the file is left as it is.
    if (!problems.empty()) {
        report(services, data::tableShapeMessage(database, problems));
        return Database::Refused;
    }
    // Files of this user's own that a start on a read-only database left read-only are given
    // the database's mode back; what remains is told now, before any work is lost to it.
    data::mendCompanionModes(database);
    if (const std::string message = data::unwritableCompanionFilesMessage(database);
        !message.empty()) {
        report(services, message);
    }
    return Database::Sound;
}

// In a data folder that a group shares (group-writable, as the Debian package makes it), the
// files the program creates there must be the group's to write as well. SQLite gives the files
// beside the database the database's mode, but only just after creating them under the
// process's umask: a second user opening the tables in that moment would find them closed to
// the group. So the umask keeps the group's bits open for such a folder.
void shareNewFilesWithTheGroup(const fs::path& database) {
    struct stat folder {};
    if (::stat(database.parent_path().c_str(), &folder) != 0 || (folder.st_mode & S_IWGRP) == 0) {
        return;
    }
    const mode_t mask = ::umask(0);
    ::umask(mask & ~static_cast<mode_t>(S_IRWXG));
}

// The cards on an office's server: the start goes on once the server answers and its tables
// have the shape the program needs, checked as a file's are. The checks of a database file (its
// pages, the files beside it) are the server's own business there. Throws EngineError (the
// server down or refusing the login).
Database checkServer(platform::Platform& services, data::pg::PgDatabase& server) {
    data::pg::PgConnection& connection = server.Server();
    const auto problems = data::pg::checkServerTableShape(connection);
    if (!problems.empty()) {
        report(services,
               data::tableShapeMessage(data::pg::serverDatabaseName(connection), problems));
        return Database::Refused;
    }
    return Database::Sound;
}

}  // namespace

Tfrmprincipal* createMainWindow(platform::Platform& services, const std::string& programFolder) {
    Database database = Database::Sound;
    try {
        data::registerHoras(data::Session::Default(), programFolder);
        if (const auto server = std::dynamic_pointer_cast<data::pg::PgDatabase>(
                data::Session::Default().Connect(data::kAliasHoras))) {
            database = checkServer(services, *server);
        } else {
            const fs::path file = data::Session::Default().DatabaseFile(data::kAliasHoras);
            shareNewFilesWithTheGroup(file);
            database = checkDatabase(services, file);
        }
    } catch (const std::exception& e) {
        // Nothing can run without the tables: the failure ends the program.
        report(services, data::operatorMessage(e));
        return nullptr;
    }
    if (database == Database::Refused) {
        return nullptr;
    }
    auto* window = new Tfrmprincipal(services);
    // A damaged database was told about already; its daily check would only say it again.
    if (database == Database::Sound) {
        window->ArmDailyCheck();
    }
    return window;
}

}  // namespace startup
