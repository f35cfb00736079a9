#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "data/Database.h"

namespace data {

class Connection;
class RowidRows;
class Session;
class Statement;
class TableWriter;
struct TableColumns;

// The SQLite engine's database: one file, reached through one shared connection, so a query's
// pages stay cached across the writes of the program. Reading keeps the connection while the
// path still names the file it has open; writing also opens the file again when it or a
// companion file may not be written now (read-only, removed), or could not be when it was
// opened, so a write fails, or succeeds, by what the files allow at this moment. Companion files
// of this user's own that an earlier start on a read-only database left read-only get the
// database's mode back first (mendCompanionModes); every query's rows then read through the new
// connection, and, when the file can be written, the old one is closed before the new one
// opens: SQLite shares what it holds of a file's companion files among the connections of a
// process, and the old one's read-only share would keep the new one from writing. Opening never
// creates the file.
class SqliteDatabase final : public Database,
                             public std::enable_shared_from_this<SqliteDatabase> {
public:
    explicit SqliteDatabase(std::filesystem::path file);
    ~SqliteDatabase() override;

    // A query of the form SELECT * FROM <table> [WHERE ...] [ORDER BY ...] reads its rows
    // through their rowids (RowidRows); any other reads its whole result (ResultRows).
    std::unique_ptr<Rows> Open(const QueryText& query, bool live, Rows* reuse) override;
    // One statement stepped through the reading connection.
    std::unique_ptr<RowStream> Stream(const QueryText& query) override;
    int Execute(const QueryText& query) override;
    std::vector<int> ExecuteAll(std::span<const QueryText> statements) override;

    // The connection to read through, or to write through. Throws EngineError with SQLite's
    // text and the path when the file cannot be opened.
    std::shared_ptr<Connection> ForReading();
    std::shared_ptr<Connection> ForWriting();

    // The writer of a table's rows, made once for the table's columns as a connection read them.
    std::shared_ptr<TableWriter> WriterFor(const TableColumns& columns);

    // The rows of the queries that read through this database, from their opening to their
    // release, so that a new connection is handed to them all. Never throw.
    void Enlist(RowidRows* rows);
    void Discharge(RowidRows* rows);
    // A snapshot of a table's keys was stored in a connection: the rows that may take it are
    // told (RowidRows::SnapshotTaken). Never throws.
    void SnapshotTaken() noexcept;

  private:
    std::shared_ptr<Connection> connect(bool forWriting);

    std::filesystem::path file_;
    std::shared_ptr<Connection> connection_;
    std::map<std::string, std::shared_ptr<TableWriter>> writers_;  // by lower-case table name
    std::set<RowidRows*> rows_;
};

// The SQLite database that an alias of the session stands for. Throws EngineError for an unknown
// alias, or one that stands for another engine.
std::shared_ptr<SqliteDatabase> sqliteDatabaseOf(Session& session, const std::string& alias);

// Binds every ":name" of the statement to the query's parameter of that name. Throws
// EngineError (naming the query) for a parameter without a name or without a declared value.
void bindParams(Statement& statement, const QueryText& query);

}  // namespace data
