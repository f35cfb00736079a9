#include "data/pg/PgTransaction.h"

#include "data/pg/PgConnection.h"
#include "data/pg/PgError.h"

namespace data::pg {

namespace {

constexpr const char* kUndone =
    "ROLLBACK: um comando da transação falhou antes, e nada dela foi gravado";

}  // namespace

PgTransaction::PgTransaction(PgConnection& connection, Mode mode) : connection_(connection) {
    connection_.Exec(mode == Mode::ReadOnly ? "BEGIN READ ONLY" : "BEGIN");
}

PgTransaction::~PgTransaction() {
    if (done_ || connection_.IsLost() || !connection_.InTransaction()) {
        return;
    }
    try {
        connection_.Exec("ROLLBACK");
    } catch (const PgError&) {
        // The connection broke meanwhile: the server rolls back by itself.
    }
}

void PgTransaction::Commit() {
    // COMMIT of a spoiled transaction "succeeds" with the tag ROLLBACK: that is a failure here.
    const bool failedBefore = connection_.TransactionFailed();
    const PgResult result = connection_.Exec("COMMIT");
    done_ = true;
    if (failedBefore || result.CommandStatus() == "ROLLBACK") {
        throw PgError(PgFailure::Refused, kUndone);
    }
}

}  // namespace data::pg
