#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/KeyList.h"
#include "data/Rows.h"
#include "data/Value.h"

struct sqlite3;

namespace data {

class Statement;

// The columns of a table as declared, with the column that is the table's rowid, if any.
struct TableColumns {
    std::string name;  // as the schema spells it
    std::shared_ptr<const FieldSet> fields;
    int rowidColumn = -1;  // the INTEGER PRIMARY KEY column, -1 when there is none
    bool keyed = false;    // the table has a primary key (of any columns)
};

// Every rowid of a table, ascending, and the state of the database when they were taken.
struct RowSnapshot {
    std::string table;  // lower case
    KeyList rowids;
    std::int64_t dataVersion = 0;
    std::int64_t totalChanges = 0;
};

// An open SQLite database file, private to the engine. Opening never creates the file; the
// connection waits a short, bounded time for a lock and writes with synchronous=FULL.
class Connection {
  public:
    static constexpr int kBusyTimeoutMs = 1000;

    // Throws EngineError with SQLite's text and the path when the file cannot be opened.
    static std::shared_ptr<Connection> Open(const std::filesystem::path& file);
    // The same for reading only: nothing is ever written through it.
    static std::shared_ptr<Connection> OpenReadOnly(const std::filesystem::path& file);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    sqlite3* Handle() const { return db_; }
    const std::filesystem::path& File() const { return file_; }

    // True when SQLite could only open the file for reading.
    bool IsReadOnly() const;
    // Whether the path still names the file this connection has open (not removed or replaced).
    bool StillNamesItsFile() const;
    // Whether the process may write the file now, and the companion files beside it that exist
    // (its write-ahead log, shared index and journal), asked of the kernel with the effective
    // rights of the calling thread. The files are not opened: closing another descriptor of the
    // database would drop the locks SQLite holds on it.
    bool FileWritableNow() const;
    // Whether a write through this connection can succeed now: it was opened for writing while
    // the files could be written (SQLite keeps a companion file it could only open for reading
    // so for the connection's life), they still can, and no write through it has been refused
    // as read-only since (SQLite may share a read-only companion file of another connection of
    // the process with it).
    bool CanWriteNow() const;

    // The declared columns of a table (cached). Throws EngineError for a missing table.
    const TableColumns& Columns(const std::string& table);
    // The same when this connection has read them already, else nullptr.
    const TableColumns* KnownColumns(const std::string& table) const;

    // A statement prepared once and kept for the connection's life. Reset it after use.
    Statement& Cached(const std::string& sql);

    // The database's data version: it changes when another connection commits.
    std::int64_t DataVersion();
    // Rows changed through this connection since it was opened.
    std::int64_t TotalChanges() const;
    // Rows changed by the last statement, and the rowid of the last row inserted.
    int Changes() const;
    std::int64_t LastInsertRowid() const;

    // Every rowid of a table in ascending order, when they were taken while the database was
    // as it is now (no other connection has committed since, and this one changed nothing but
    // what its own transactions wrote, which the snapshots take in place); else nothing.
    // Reopening a query over the whole table then costs nothing.
    std::optional<KeyList> FindSnapshot(const std::string& table);
    void StoreSnapshot(RowSnapshot snapshot);

    // Told by Transaction: a write transaction began, committed, or was rolled back. The rows
    // that a committed transaction inserted into or deleted from a table are put into or taken
    // out of that table's snapshot in place; a snapshot that cannot be mended so (another
    // connection wrote meanwhile, a change was not seen row by row, or too many rows changed
    // to be worth it) is dropped, and the next opening reads the table again.
    void WriteBegun();
    void WriteCommitted() noexcept;
    void WriteRolledBack() noexcept;

    void Exec(const char* sql);  // a fixed statement without parameters; throws EngineError

    // Throws EngineError with SQLite's text for `rc`, and the file's path.
    [[noreturn]] void Fail(int rc) const;
    // The text SQLite gives for the last failure, followed by the path.
    std::string Describe(const std::string& message) const;

  private:
    // A row that this connection inserted, updated or deleted, as SQLite's update hook tells.
    struct RowChange {
        int operation;      // SQLITE_INSERT, SQLITE_UPDATE or SQLITE_DELETE
        std::string table;  // lower case
        std::int64_t rowid;
    };
    static std::shared_ptr<Connection> OpenWith(const std::filesystem::path& file, int mode);
    static void RowChanged(void* self, int operation, const char* database, const char* table,
                           long long rowid);  // sqlite3_int64
    Connection(sqlite3* db, std::filesystem::path file);
    bool Mend(RowSnapshot& snapshot) const;

    sqlite3* db_;
    std::filesystem::path file_;
    std::uint64_t device_ = 0;
    std::uint64_t inode_ = 0;
    bool openedWritable_ = false;
    mutable bool writeRefused_ = false;
    std::map<std::string, TableColumns> tables_;  // by lower-case name
    std::map<std::string, std::unique_ptr<Statement>> statements_;
    std::map<std::string, RowSnapshot> snapshots_;  // by table
    bool writing_ = false;                          // inside a write transaction
    std::int64_t changesAtBegin_ = 0;
    std::vector<RowChange> changes_;  // of the write transaction under way
    bool changesLost_ = false;        // more than kMendedChanges of them
};

}  // namespace data
