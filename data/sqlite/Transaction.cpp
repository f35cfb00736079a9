#include "data/sqlite/Transaction.h"

#include <sqlite3.h>

#include "data/sqlite/Connection.h"
#include "data/EngineError.h"
#include "data/sqlite/Statement.h"

namespace data {

Transaction::Transaction(Connection& connection) : connection_(connection) {
    connection_.Exec("BEGIN IMMEDIATE");
    connection_.WriteBegun();
}

Transaction::~Transaction() {
    if (done_) {
        return;
    }
    // A failed statement may already have ended the transaction; then there is nothing to undo.
    if (sqlite3_get_autocommit(connection_.Handle()) == 0) {
        sqlite3_exec(connection_.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
    connection_.WriteRolledBack();
}

void Transaction::Commit() {
    connection_.Exec("COMMIT");
    done_ = true;
    connection_.WriteCommitted();
}

ReadTransaction::ReadTransaction(Connection& connection) : connection_(connection) {
    if (sqlite3_get_autocommit(connection_.Handle()) != 0) {
        Statement& begin = connection_.Cached("BEGIN");
        StatementReset reset(begin);
        begin.Step();
        began_ = true;
    }
}

ReadTransaction::~ReadTransaction() {
    if (began_ && sqlite3_get_autocommit(connection_.Handle()) == 0) {
        try {
            Statement& commit = connection_.Cached("COMMIT");
            StatementReset reset(commit);
            commit.Step();
        } catch (const EngineError&) {
            // Ending a read cannot lose anything; the next statement starts a new one.
            sqlite3_exec(connection_.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        }
    }
}

}  // namespace data
