#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/RowidList.h"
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
};

// Every rowid of a table, ascending, and the state of the database when they were taken.
struct RowSnapshot {
    std::string table;  // lower case
    RowidList rowids;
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
    // what NoteInsert and NoteUpdate were told of); else nothing. Reopening a query over the
    // whole table then costs no scan.
    std::optional<RowidList> FindSnapshot(const std::string& table);
    void StoreSnapshot(RowSnapshot snapshot);
    // After this connection inserted one row (and nothing else), before which `changesBefore`
    // rows had been changed: the table's snapshot takes the row, the others stay current.
    void NoteInsert(const std::string& table, std::int64_t rowid, std::int64_t changesBefore);
    // After this connection updated one row without changing its rowid.
    void NoteUpdate(const std::string& table, std::int64_t changesBefore);

    void Exec(const char* sql);  // a fixed statement without parameters; throws EngineError

    // Throws EngineError with SQLite's text for `rc`, and the file's path.
    [[noreturn]] void Fail(int rc) const;
    // The text SQLite gives for the last failure, followed by the path.
    std::string Describe(const std::string& message) const;

  private:
    static std::shared_ptr<Connection> OpenWith(const std::filesystem::path& file, int mode);
    Connection(sqlite3* db, std::filesystem::path file);
    void Restamp(const std::string& table, bool inserted, std::int64_t rowid,
                 std::int64_t changesBefore);

    sqlite3* db_;
    std::filesystem::path file_;
    std::uint64_t device_ = 0;
    std::uint64_t inode_ = 0;
    bool openedWritable_ = false;
    mutable bool writeRefused_ = false;
    std::map<std::string, TableColumns> tables_;  // by lower-case name
    std::map<std::string, std::unique_ptr<Statement>> statements_;
    std::map<std::string, RowSnapshot> snapshots_;  // by table
};

}  // namespace data
