/*
 * Creates the program's SQLite database and adds to an existing one the tables and index it lacks.
 * A new file is built under a temporary name in the target folder, filled in one transaction,
 * closed, synced and then linked to its final name, so the steps of createDatabase must keep their
 * order. The two functions that add to a file share openToAddTo, which returns with the write lock
 * held; each then looks, adds and commits, or rolls back and rethrows. The added tables' text is
 * cut into statements once and kept by addedTables().
 */
#include "data/Schema.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>
#include <system_error>

#include "base/SystemError.h"
#include "data/EngineError.h"
#include "data/Session.h"

namespace data {

namespace {

// Removes the temporary database and whatever SQLite left beside it, unless released.
class TemporaryDatabase {
public:
    explicit TemporaryDatabase(std::string path) : path_(std::move(path)) {}
    // Also runs after a successful link(): the file then has two names, and removing the temporary
    // one leaves it under its final name. The object must outlive the connection, so that SQLite
    // has let go of the files before they are unlinked.
    ~TemporaryDatabase() {
        if (!path_.empty()) {
            for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
                ::unlink((path_ + suffix).c_str());
            }
        }
    }
    TemporaryDatabase(const TemporaryDatabase&) = delete;
    TemporaryDatabase& operator=(const TemporaryDatabase&) = delete;
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

struct CloseDatabase {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};

void exec(sqlite3* db, const char* sql, const std::string& path) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        // The message is copied before sqlite3_free releases it; when SQLite gave none, the
        // connection's last error text serves.
        const std::string message = error ? error : sqlite3_errmsg(db);
        sqlite3_free(error);
        throw EngineError(message + " (" + path + ")", sqlite3_extended_errcode(db));
    }
}

void syncPath(const std::filesystem::path& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        // Kept before close(), which may overwrite errno. A failed open and a failed sync end in
        // the same exception, but only the sync has a descriptor to close.
        const int err = errno;
        if (fd >= 0) {
            ::close(fd);
        }
        throw EngineError(base::systemError("cannot write", path, err));
    }
    ::close(fd);
}

// Each statement of the added tables' schema, with the name of the table it creates.
std::vector<AddedTable> splitAddedTables() {
    std::vector<AddedTable> tables;
    const std::string_view text = addedTablesSql();
    std::size_t start = 0;
    // Cuts at every semicolon, so none may stand inside a comment or literal of the schema text;
    // whatever follows the last one is dropped. From "\nCREATE TABLE T (a);" create is 1, name 14
    // and nameEnd 15, which gives the name "T" and a statement without the leading newline.
    for (std::size_t end = text.find(';'); end != std::string_view::npos;
         start = end + 1, end = text.find(';', start)) {
        const std::string statement(text.substr(start, end - start + 1));
        const std::size_t create = statement.find("CREATE TABLE ");
        if (create == std::string::npos) {
            continue;
        }
        const std::size_t name = create + std::string_view("CREATE TABLE ").size();
        const std::size_t nameEnd = statement.find_first_of(" (\n", name);
        std::size_t from = statement.find_first_not_of("\n", 0);
        tables.push_back({statement.substr(name, nameEnd - name), statement.substr(from)});
    }
    return tables;
}

// The index itself; "IF NOT EXISTS", so adding it to a file that has it changes nothing.
std::string cardKeyIndexSql() {
    return std::string("CREATE INDEX IF NOT EXISTS ") + kCardKeyIndex + " ON FICHA (CONTROLE)";
}

}  // namespace

std::filesystem::path createDatabase(const std::filesystem::path& folder) {
    const std::filesystem::path target = folder / Session::kDatabaseFileName;
    for (const char* suffix : {"", "-wal", "-journal"}) {
        std::filesystem::path existing = target;
        existing += suffix;
        std::error_code ec;
        // symlink_status does not follow links, so a dangling link counts as an existing database
        // too. A journal alone also refuses, because SQLite would take it for the new file's own.
        if (std::filesystem::exists(std::filesystem::symlink_status(existing, ec))) {
            throw EngineError("a database already exists: " + existing.string() +
                              " (nothing was changed)");
        }
    }
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        throw EngineError(base::systemError("cannot create the folder", folder, ec.value()));
    }

    // In the target folder itself, because link() cannot cross file systems. mkostemp replaces the
    // X's in place, so `name` holds the real path afterwards.
    std::string name = (folder / ".dalvek.db.XXXXXX").string();
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        throw EngineError(base::systemError("cannot create a database in", folder, errno));
    }
    // mkostemp makes the file private; give it the mode a newly created file would have.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // With a umask of 022 the mode is 0666 & ~022 = 0644. A failure is thrown only once `temp`
    // owns the file, so that the file is removed; errno is kept because close() may change it.
    const bool moded = ::fchmod(fd, 0666 & ~mask) == 0;
    const int modeError = errno;
    ::close(fd);
    TemporaryDatabase temp(name);
    if (!moded) {
        throw EngineError(base::systemError("cannot create a database in", folder, modeError));
    }
    {
        // The empty file exists already: SQLite opens it as a new database, without creating.
        sqlite3* raw = nullptr;
        const int rc = sqlite3_open_v2(temp.Path().c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
        // Owned before the result is checked: a failed open usually still leaves a handle, which
        // holds the error text and must be closed.
        std::unique_ptr<sqlite3, CloseDatabase> db(raw);
        if (rc != SQLITE_OK) {
            throw EngineError(std::string(raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc)) + " (" +
                                  temp.Path() + ")",
                              rc);
        }
        // The journal mode is stored in the file and cannot be switched to WAL inside a
        // transaction, so it goes before BEGIN.
        exec(db.get(), "PRAGMA journal_mode = WAL", temp.Path());
        exec(db.get(), "PRAGMA synchronous = FULL", temp.Path());
        exec(db.get(), "BEGIN", temp.Path());
        exec(db.get(), std::string(schemaSql()).c_str(), temp.Path());
        exec(db.get(), std::string(addedTablesSql()).c_str(), temp.Path());
        exec(db.get(), cardKeyIndexSql().c_str(), temp.Path());
        exec(db.get(), "COMMIT", temp.Path());
        // Closing checkpoints the journal into the file and removes it.
        if (sqlite3_close(db.release()) != SQLITE_OK) {
            throw EngineError("cannot close the new database (" + temp.Path() + ")");
        }
    }
    // The contents reach the disk before the final name exists; the folder is synced after link()
    // so that the name itself survives a power loss.
    syncPath(temp.Path(), O_RDONLY);
    // link() never replaces: a database that appeared meanwhile stays as it is.
    if (::link(temp.Path().c_str(), target.c_str()) != 0) {
        const int err = errno;
        if (err == EEXIST) {
            throw EngineError("a database already exists: " + target.string() +
                              " (nothing was changed)");
        }
        throw EngineError(base::systemError("cannot create", target, err));
    }
    syncPath(folder, O_RDONLY | O_DIRECTORY);
    return target;
}

const std::vector<AddedTable>& addedTables() {
    static const std::vector<AddedTable> tables = splitAddedTables();
    return tables;
}

std::string upgradeCommand(const std::filesystem::path& dataFolder) {
    return "dalvek-criar-tabelas --atualizar " + dataFolder.string();
}

namespace {

// Whether the database has an object of this kind and name (in any case).
bool hasObject(sqlite3* db, const char* type, const std::string& name, const std::string& path) {
    sqlite3_stmt* found = nullptr;
    const char* sql = "SELECT 1 FROM sqlite_schema WHERE type = ?1 AND name = ?2 COLLATE NOCASE";
    if (sqlite3_prepare_v2(db, sql, -1, &found, nullptr) != SQLITE_OK) {
        throw EngineError(std::string(sqlite3_errmsg(db)) + " (" + path + ")",
                          sqlite3_extended_errcode(db));
    }
    sqlite3_bind_text(found, 1, type, -1, SQLITE_STATIC);
    sqlite3_bind_text(found, 2, name.c_str(), -1, SQLITE_TRANSIENT);
    const int rc = sqlite3_step(found);
    sqlite3_finalize(found);
    // A row means found and done means not found. Anything else, such as a locked file, must not
    // read as "absent", or the caller would go on to create the object.
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        throw EngineError(std::string(sqlite3_errmsg(db)) + " (" + path + ")",
                          sqlite3_extended_errcode(db));
    }
    return rc == SQLITE_ROW;
}


// An existing database of the program, opened to be added to under its write lock: the looks
// and the additions come from one state of the file. Never SQLITE_OPEN_CREATE: a missing file
// stays missing. Throws EngineError with SQLite's text and the path.
std::unique_ptr<sqlite3, CloseDatabase> openToAddTo(const std::filesystem::path& database) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(database.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    std::unique_ptr<sqlite3, CloseDatabase> db(raw);
    if (rc != SQLITE_OK) {
        throw EngineError(std::string(raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc)) + " (" +
                              database.string() + ")",
                          rc);
    }
    // Waits up to 5000 ms for another writer; set before BEGIN IMMEDIATE, the statement that takes
    // the write lock.
    sqlite3_busy_timeout(db.get(), 5000);
    exec(db.get(), "PRAGMA synchronous = FULL", database.string());
    exec(db.get(), "BEGIN IMMEDIATE", database.string());
    return db;
}

}  // namespace

bool addCardKeyIndex(const std::filesystem::path& database) {
    const auto db = openToAddTo(database);
    const std::string path = database.string();
    try {
        const bool present = hasObject(db.get(), "index", kCardKeyIndex, path);
        if (!present) {
            exec(db.get(), cardKeyIndexSql().c_str(), path);
        }
        exec(db.get(), "COMMIT", path);
        return !present;
    } catch (const EngineError&) {
        // The result is ignored so that the first error is the one reported; SQLite may already
        // have rolled back by itself.
        sqlite3_exec(db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}


Upgrade upgradeDatabase(const std::filesystem::path& database) {
    const auto db = openToAddTo(database);
    const std::string path = database.string();
    Upgrade done;
    try {
        if (!hasObject(db.get(), "table", "FICHA", path)) {
            throw EngineError("no such table: FICHA (" + path + ")");
        }
        if (!hasObject(db.get(), "index", kCardKeyIndex, path)) {
            exec(db.get(), cardKeyIndexSql().c_str(), path);
            done.cardKeyIndex = true;
        }
        // Looks at names alone: a table that exists with other columns is left as it is. Finding
        // such differences is the work of checkTableShape.
        for (const AddedTable& table : addedTables()) {
            if (!hasObject(db.get(), "table", table.name, path)) {
                exec(db.get(), table.sql.c_str(), path);
                done.tables.push_back(table.name);
            }
        }
        exec(db.get(), "COMMIT", path);
    } catch (const EngineError&) {
        sqlite3_exec(db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    return done;
}

}  // namespace data
