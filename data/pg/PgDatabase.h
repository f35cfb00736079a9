#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/Database.h"
#include "data/pg/PgConnection.h"
#include "data/pg/ServerKeys.h"

namespace data::pg {

// A table as the server holds it, read once from its catalogue: its columns with the program's
// names and kinds (VARCHAR lengths as sizes), and the column of its one-column primary key.
struct ServerTable {
    std::string name;        // as the query wrote it
    std::string identifier;  // the table in SQL, quoted as the server folded the name
    std::string relation;    // the server's name of it, unquoted
    std::string oid;         // and its number in the catalogue
    std::shared_ptr<const FieldSet> fields;
    std::vector<std::string> columns;  // each column in SQL, quoted as the server names it
    int keyColumn = -1;                // -1: the table has no key (the company table)
    bool countsChanges = false;        // its change counter's trigger is there and enabled
};

// The PostgreSQL engine's database: the two tables in a database on an office's server, reached
// through one connection, made when first needed and made again on the next use after it was
// lost (a server restarted, a network that came back). Every statement of the program runs on
// its own as one transaction, as on the SQLite file, but those given together to ExecuteAll.
// Before the first statement of a transaction the idle connection's socket is looked at, so
// that one a restarted server closed meanwhile is made again and the statement runs on the new
// one, with no failure to tell; a connection that breaks while a statement is at the server
// fails that statement (an insert then stays in doubt, PgRows.h).
//
// A query of the form SELECT * FROM <table> [WHERE ...] [ORDER BY ...] reads the keys of its rows
// when it opens and their values when first needed (PgRows); any other query reads its whole
// result. Every value reaches the server as a bound parameter.
class PgDatabase final : public Database, public std::enable_shared_from_this<PgDatabase> {
  public:
    // Connects nothing yet. `conninfo` is a libpq connection string (ServerSettings.h).
    explicit PgDatabase(std::string conninfo);
    ~PgDatabase() override;

    std::unique_ptr<Rows> Open(const QueryText& query, bool live, Rows* reuse) override;
    // Through a cursor, a batch of rows at a time (openServerStream).
    std::unique_ptr<RowStream> Stream(const QueryText& query) override;
    int Execute(const QueryText& query) override;
    std::vector<int> ExecuteAll(std::span<const QueryText> statements) override;

    // The connection to the server: connected now when there is none yet, it was lost, or it is
    // found broken while idle (PgConnection::FoundBroken). Throws PgError (Connect) with libpq's
    // text when the server cannot be reached.
    PgConnection& Server();
    // The connection to the server when there is one that was not lost; nullptr otherwise.
    // Never connects. Never throws.
    PgConnection* ConnectedServer() noexcept;
    // A table's columns, read from the server the first time. Throws EngineError for a table
    // the database does not have, worded as the SQLite engine's; PgError as Server does.
    const ServerTable& Table(const std::string& name);

    const std::string& Conninfo() const { return conninfo_; }
    // The keys of the connection's tables, kept between openings (ServerKeys.h).
    ServerKeys& Keys() { return keys_; }

  private:
    // The table a statement deletes rows of, when it is a plain DELETE of a table whose keys
    // are kept (so its deleted keys can be taken out of them); else nullptr.
    const ServerTable* KeptTableDeletedFrom(std::string_view sql) const;

    std::string conninfo_;
    ServerKeys keys_;
    std::unique_ptr<PgConnection> connection_;
    std::map<std::string, ServerTable> tables_;  // by lower-case name
};

// A statement with its ":name" parameters written as $1, $2, ... (one number for each name), and
// their values in that order. Text between quotes and "::" casts are left alone. Throws
// EngineError (naming the query) for a parameter without a name or without a declared value.
struct BoundSql {
    std::string sql;
    PgParams params;
};
BoundSql bindServerParams(std::string_view sql, const QueryText& query);

// A stored value as the server is given it: an integer in decimal, a text as it is, null as
// nothing. Never throws beyond std::bad_alloc.
PgParam serverParam(const Value& value);

// The value of a column of a result as the program reads it from the SQLite file: integers as
// integers, times as "hh:mm:ss", texts as they are, null as null. Throws EngineError for an
// integer column whose text is no number.
Value programValue(const PgResult& result, int row, int column, FieldKind kind);

// The kind and size of a result column from the server's type. Never throws.
FieldDef fieldDefOfType(unsigned type, int modifier);

}  // namespace data::pg
