#include "data/sqlite/Connection.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "data/sqlite/CompanionFiles.h"
#include "data/EngineError.h"
#include "data/sqlite/SqlText.h"
#include "data/sqlite/Statement.h"

namespace data {

namespace {

// The page cache: the pages of the rows in view and of the card numbers' index stay cached
// (reopening a card query reads no row, see RowidRows), while a printout of a large table,
// which reads every page once, passes through a bounded few megabytes.
constexpr const char* kCacheSize = "PRAGMA cache_size = -8192";  // KiB

// Deleted rows are overwritten where their pages are written anyway, but pages left empty are
// not zeroed one by one (as SQLite built with SECURE_DELETE does by default): clearing a
// million cards would otherwise write every page of the table to the log, some 700 MB. The
// deleted cards are kept among the deleted anyway, in the same transaction.
constexpr const char* kSecureDelete = "PRAGMA secure_delete = FAST";

// A transaction that changed more rows than this drops the snapshots rather than mend them
// row by row: counting a table again costs less by then. A card deleted with its 31 days moves
// some 70 rows (kept, then removed), which stay under it.
constexpr std::size_t kMendedChanges = 256;

}  // namespace

std::shared_ptr<Connection> Connection::Open(const std::filesystem::path& file) {
    return OpenWith(file, SQLITE_OPEN_READWRITE);
}

std::shared_ptr<Connection> Connection::OpenReadOnly(const std::filesystem::path& file) {
    return OpenWith(file, SQLITE_OPEN_READONLY);
}

std::shared_ptr<Connection> Connection::OpenWith(const std::filesystem::path& file, int mode) {
    sqlite3* db = nullptr;
    // Never SQLITE_OPEN_CREATE: a missing file is an error, and nothing is created. A
    // connection is used by one thread at a time, so SQLite need not lock it on every call.
    const int rc = sqlite3_open_v2(file.c_str(), &db,
                                   mode | SQLITE_OPEN_EXRESCODE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close_v2(db);
        throw EngineError(message + " (" + file.string() + ")", rc);
    }
    std::shared_ptr<Connection> connection(new Connection(db, file));
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // The connection object lives until the handle is closed, in its destructor.
    sqlite3_update_hook(db, &Connection::RowChanged, connection.get());
    connection->Exec("PRAGMA synchronous = FULL");
    connection->Exec(kCacheSize);
    connection->Exec(kSecureDelete);
    connection->openedWritable_ = !connection->IsReadOnly() && connection->FileWritableNow();
    return connection;
}

Connection::Connection(sqlite3* db, std::filesystem::path file) : db_(db), file_(std::move(file)) {
    struct stat st {};
    if (::stat(file_.c_str(), &st) == 0) {
        device_ = st.st_dev;
        inode_ = st.st_ino;
    }
}

Connection::~Connection() {
    statements_.clear();  // every statement is finalized before its connection closes
    sqlite3_close_v2(db_);
}

bool Connection::IsReadOnly() const {
    return sqlite3_db_readonly(db_, "main") == 1;
}

bool Connection::StillNamesItsFile() const {
    struct stat st {};
    return ::stat(file_.c_str(), &st) == 0 && st.st_dev == device_ && st.st_ino == inode_;
}

bool Connection::FileWritableNow() const {
    return ::faccessat(AT_FDCWD, file_.c_str(), W_OK, AT_EACCESS) == 0 &&
           unwritableCompanionFiles(file_).empty();
}

bool Connection::CanWriteNow() const {
    return openedWritable_ && !writeRefused_ && !IsReadOnly() && FileWritableNow();
}

const TableColumns& Connection::Columns(const std::string& table) {
    const std::string key = lowerAscii(table);
    if (const auto it = tables_.find(key); it != tables_.end()) {
        return it->second;
    }
    TableColumns columns;
    {
        Statement& names = Cached(
            "SELECT name FROM sqlite_schema WHERE type IN ('table', 'view') AND name = ?1 "
            "COLLATE NOCASE");
        StatementReset reset(names);
        names.Bind(1, table);
        if (!names.Step()) {
            throw EngineError(Describe("no such table: " + table), SQLITE_ERROR);
        }
        columns.name = std::get<std::string>(names.ColumnValue(0));
    }
    Statement& info = Cached("SELECT name, type, pk FROM pragma_table_info(?1)");
    StatementReset reset(info);
    info.Bind(1, columns.name);
    std::vector<FieldDef> fields;
    int primaryKeys = 0;
    int integerKey = -1;
    while (info.Step()) {
        const Value name = info.ColumnValue(0);
        const Value type = info.ColumnValue(1);
        const Value pk = info.ColumnValue(2);
        FieldDef def = fieldDefFromDeclaredType(
            std::holds_alternative<std::string>(type) ? std::get<std::string>(type) : "");
        def.name = std::get<std::string>(name);
        if (std::holds_alternative<std::int64_t>(pk) && std::get<std::int64_t>(pk) > 0) {
            ++primaryKeys;
            if (std::holds_alternative<std::string>(type) &&
                lowerAscii(std::get<std::string>(type)) == "integer") {
                integerKey = static_cast<int>(fields.size());
            }
        }
        fields.push_back(std::move(def));
    }
    columns.fields = std::make_shared<const FieldSet>(std::move(fields));
    // An INTEGER PRIMARY KEY of its own is the table's rowid.
    columns.rowidColumn = primaryKeys == 1 ? integerKey : -1;
    columns.keyed = primaryKeys > 0;
    return tables_.emplace(key, std::move(columns)).first->second;
}

const TableColumns* Connection::KnownColumns(const std::string& table) const {
    const auto it = tables_.find(lowerAscii(table));
    return it == tables_.end() ? nullptr : &it->second;
}

Statement& Connection::Cached(const std::string& sql) {
    auto& slot = statements_[sql];
    if (!slot) {
        slot = std::make_unique<Statement>(*this, sql);
    }
    return *slot;
}

std::int64_t Connection::DataVersion() {
    Statement& version = Cached("PRAGMA data_version");
    StatementReset reset(version);
    version.Step();
    const Value v = version.ColumnValue(0);
    return std::holds_alternative<std::int64_t>(v) ? std::get<std::int64_t>(v) : 0;
}

std::int64_t Connection::TotalChanges() const {
    return sqlite3_total_changes64(db_);
}

int Connection::Changes() const {
    return sqlite3_changes(db_);
}

std::int64_t Connection::LastInsertRowid() const {
    return sqlite3_last_insert_rowid(db_);
}

std::optional<KeyList> Connection::FindSnapshot(const std::string& table) {
    const auto it = snapshots_.find(lowerAscii(table));
    if (it == snapshots_.end()) {
        return std::nullopt;
    }
    if (it->second.totalChanges != TotalChanges() || it->second.dataVersion != DataVersion()) {
        snapshots_.erase(it);
        return std::nullopt;
    }
    return it->second.rowids;
}

void Connection::StoreSnapshot(RowSnapshot snapshot) {
    std::string table = snapshot.table;
    snapshots_[std::move(table)] = std::move(snapshot);
}

void Connection::RowChanged(void* self, int operation, const char* /*database*/, const char* table,
                            long long rowid) {
    auto* c = static_cast<Connection*>(self);
    if (!c->writing_ || c->changesLost_) {
        return;
    }
    if (c->changes_.size() == kMendedChanges) {
        c->changesLost_ = true;
        c->changes_.clear();
        return;
    }
    c->changes_.push_back({operation, lowerAscii(table), rowid});
}

void Connection::WriteBegun() {
    writing_ = true;
    changesAtBegin_ = TotalChanges();
    changes_.clear();
    changesLost_ = false;
}

void Connection::WriteRolledBack() noexcept {
    // Nothing was written; the changes counted meanwhile make the snapshots look out of date,
    // which only costs the next opening a read of the table.
    writing_ = false;
    changes_.clear();
}

// Applies the committed transaction's changes to one snapshot; false when it cannot be mended.
bool Connection::Mend(RowSnapshot& snapshot) const {
    KeyList rowids = snapshot.rowids;
    for (const RowChange& change : changes_) {
        if (change.table != snapshot.table) {
            continue;
        }
        const std::optional<std::size_t> at = rowids.Find(change.rowid);
        if (change.operation == SQLITE_INSERT) {
            if (!at) {
                rowids = rowids.WithKeyAt(rowids.LowerBound(change.rowid), change.rowid);
            }
        } else if (!at) {
            return false;  // a row it never had, or one whose rowid changed
        } else if (change.operation == SQLITE_DELETE) {
            rowids = rowids.WithoutKeyAt(*at);
        }
    }
    snapshot.rowids = std::move(rowids);
    return true;
}

void Connection::WriteCommitted() noexcept {
    writing_ = false;
    if (snapshots_.empty()) {
        changes_.clear();
        return;
    }
    try {
        const std::int64_t changesNow = TotalChanges();
        const std::int64_t version = DataVersion();
        // Every row changed since the transaction began was seen, one by one.
        const bool seen = !changesLost_ && changesNow - changesAtBegin_ ==
                                               static_cast<std::int64_t>(changes_.size());
        for (auto it = snapshots_.begin(); it != snapshots_.end();) {
            RowSnapshot& s = it->second;
            if (!seen || s.totalChanges != changesAtBegin_ || s.dataVersion != version ||
                !Mend(s)) {
                it = snapshots_.erase(it);
                continue;
            }
            s.totalChanges = changesNow;
            ++it;
        }
    } catch (...) {
        snapshots_.clear();
    }
    changes_.clear();
}

void Connection::Exec(const char* sql) {
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        Fail(rc);
    }
}

void Connection::Fail(int rc) const {
    writeRefused_ = writeRefused_ || (rc & 0xFF) == SQLITE_READONLY;
    throw EngineError(Describe(sqlite3_errmsg(db_)), rc);
}

std::string Connection::Describe(const std::string& message) const {
    return message + " (" + file_.string() + ")";
}

}  // namespace data
