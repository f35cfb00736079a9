#include "data/Transaction.h"

#include <sqlite3.h>

#include "data/Connection.h"

namespace data {

Transaction::Transaction(Connection& connection) : connection_(connection) {
    connection_.Exec("BEGIN IMMEDIATE");
}

Transaction::~Transaction() {
    // A failed statement may already have ended the transaction; then there is nothing to undo.
    if (!done_ && sqlite3_get_autocommit(connection_.Handle()) == 0) {
        sqlite3_exec(connection_.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

void Transaction::Commit() {
    connection_.Exec("COMMIT");
    done_ = true;
}

}  // namespace data
