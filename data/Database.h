#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "data/Param.h"
#include "data/RowStream.h"
#include "data/Rows.h"

namespace data {

// What a query hands its engine: its name (for the failure texts), its SQL text and its
// declared parameters.
struct QueryText {
    const std::string& name;
    const std::string& sql;
    const std::vector<Param>& params;
    // The rows are counted as soon as they are open (a data link shows them): an engine that
    // would count them later counts them while it opens them.
    bool countedAtOnce = false;

    // "<what> (<name>)", the text of a failure of this query.
    std::string Describe(const std::string& what) const { return what + " (" + name + ")"; }
};

// One database as an alias reaches it: the engine behind the queries. The dataset layer
// (Query) talks to its engine only through this and Rows; the SQLite file is one engine.
class Database {
public:
    virtual ~Database() = default;

    // The rows of a query that returns rows, read with its parameters bound. The rows of a
    // live query are those of one table, which Rows::Insert and Rows::Update write (any other
    // text is an EngineError). `reuse`, the rows this query held before and released (or
    // nullptr), may lend their memory. Throws EngineError (a missing database or table, an SQL
    // error, a statement that changes the tables, a parameter that was not declared).
    virtual std::unique_ptr<Rows> Open(const QueryText& query, bool live, Rows* reuse) = 0;

    // The rows of a query that returns rows, with its parameters bound, read as they come
    // (RowStream), read-only. The database's connection is the stream's until the stream ends:
    // meanwhile nothing else may use this database. Throws EngineError as Open does.
    virtual std::unique_ptr<RowStream> Stream(const QueryText& query) = 0;

    // Runs a statement that returns no rows, with its parameters bound, in a transaction of its
    // own; returns the number of rows it changed. Throws EngineError (a statement that returns
    // rows, more than one statement, a locked or read-only database, ...).
    virtual int Execute(const QueryText& query) = 0;

    // Runs statements that return no rows, in order, each with its parameters bound, in one
    // transaction: all of them are stored, or none. Returns the number of rows each changed.
    // Throws EngineError as Execute does, for the first statement that fails (or the commit);
    // nothing of any of them is stored then.
    virtual std::vector<int> ExecuteAll(std::span<const QueryText> statements) = 0;
};

}  // namespace data
