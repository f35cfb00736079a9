/*
 * Serves the queries on one SQLite file through a connection that is kept between calls and
 * replaced when it no longer fits. Open sends a plain SELECT * to RowidRows and other queries to
 * ResultRows, while Execute runs a statement without rows in its own transaction. The table
 * writers are cached here as well, so callers that ask for the same table and fields share one.
 */
#include "data/SqliteDatabase.h"

#include <algorithm>

#include "data/CompanionFiles.h"
#include "data/Connection.h"
#include "data/EngineError.h"
#include "data/ResultRows.h"
#include "data/RowidRows.h"
#include "data/Session.h"
#include "data/SqlText.h"
#include "data/Statement.h"
#include "data/TableWriter.h"
#include "data/Transaction.h"

namespace data {

SqliteDatabase::SqliteDatabase(std::filesystem::path file) : file_(std::move(file)) {}

SqliteDatabase::~SqliteDatabase() = default;

std::shared_ptr<Connection> SqliteDatabase::ForReading() {
    return connect(false);
}

std::shared_ptr<Connection> SqliteDatabase::ForWriting() {
    return connect(true);
}

std::shared_ptr<Connection> SqliteDatabase::connect(bool forWriting) {
    auto& c = connection_;
    // The kept connection must still name its file and, for a write, be able to write now.
    // Otherwise it is dropped first, so a failed Open leaves none behind and the next call tries
    // again; holders of the old one keep their share.
    if (c && c->StillNamesItsFile() && (!forWriting || c->CanWriteNow())) {
        return c;
    }
    c.reset();
    if (forWriting) {
        mendCompanionModes(file_);
    }
    c = Connection::Open(file_);
    return c;
}

std::shared_ptr<TableWriter> SqliteDatabase::WriterFor(const TableColumns& columns) {
    auto& writer = writers_[lowerAscii(columns.name)];
    // The key is in lower case, so "FICHA" and "Ficha" share a writer. Changed fields replace it,
    // while those who hold the old writer keep it.
    if (!writer || writer->Fields() != columns.fields) {
        writer = std::make_shared<TableWriter>(columns.name, columns.fields, columns.rowidColumn);
    }
    return writer;
}

std::unique_ptr<Rows> SqliteDatabase::Open(const QueryText& query, bool live, Rows* reuse) {
    std::shared_ptr<Connection> connection = ForReading();
    const auto select = parseSelectStar(query.sql);
    if (live && !select) {
        throw EngineError(
            query.Describe("a live query reads the rows of one table: SELECT * FROM <table>"));
    }
    if (select) {
        // shared_from_this() needs the database to be owned by a shared_ptr, as Session::Connect
        // makes it.
        return RowidRows::Open(shared_from_this(), std::move(connection), *select, query, reuse);
    }
    return ResultRows::Open(*connection, query);
}

int SqliteDatabase::Execute(const QueryText& query) {
    std::shared_ptr<Connection> connection = ForWriting();
    Statement statement(*connection, query.sql);
    // Compiled and bound before the transaction begins, so bad SQL or a missing value fails
    // without starting one.
    bindParams(statement, query);
    Transaction transaction(*connection);
    int changed = 0;
    {
        StatementReset reset(statement);
        if (statement.Step()) {
            throw EngineError(query.Describe("the statement returns rows: open it instead"));
        }
        // Read right after the step, before another statement can change the count; the statement
        // is then reset ahead of the commit.
        changed = connection->Changes();
    }
    transaction.Commit();
    return changed;
}

std::shared_ptr<SqliteDatabase> sqliteDatabaseOf(Session& session, const std::string& alias) {
    auto database = std::dynamic_pointer_cast<SqliteDatabase>(session.Connect(alias));
    if (!database) {
        throw EngineError("the alias " + alias + " stands for no SQLite file");
    }
    return database;
}

void bindParams(Statement& statement, const QueryText& query) {
    for (int i = 1; i <= statement.ParamCount(); ++i) {
        const std::string written = statement.ParamName(i);
        if (written.size() < 2) {
            throw EngineError(query.Describe("a parameter without a name in the SQL text"));
        }
        // SQLite numbers parameters from 1 and reports the name with its prefix: ":controle"
        // becomes "controle", matched in any case. Query parameters that the text doesn't mention
        // are ignored.
        const std::string_view wanted = std::string_view(written).substr(1);
        const auto it = std::find_if(query.params.begin(), query.params.end(), [&](const Param& p) {
            return equalsIgnoreCase(p.Name(), wanted);
        });
        if (it == query.params.end()) {
            throw EngineError(query.Describe("no value for the parameter " + std::string(wanted)));
        }
        statement.Bind(i, it->GetValue());
    }
}

}  // namespace data
