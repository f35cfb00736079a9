#pragma once

#include <string>
#include <string_view>

#include "data/EngineError.h"

namespace data::pg {

// What went wrong with the server, as far as the program needs to tell.
enum class PgFailure {
    Connect,         // no connection could be made (server down, unreachable, refused login)
    ConnectionLost,  // the connection broke while in use
    RowLocked,       // another connection holds the row or table and did not let go in time
    KeyTaken,        // a row with the same key is stored already (SQLSTATE 23505)
    Refused,         // any other failure of a statement
};

// A failure of the PostgreSQL server or of libpq: a Portuguese sentence for the failure, a line
// break, then the server's (or libpq's) own text. The SQLSTATE is kept when the server gave one.
class PgError : public EngineError {
  public:
    PgError(PgFailure failure, std::string serverText, std::string sqlState = {});

    PgFailure Failure() const { return failure_; }
    const std::string& SqlState() const { return sqlState_; }
    const std::string& ServerText() const { return serverText_; }

    // The sentence that opens the message of a failure.
    static std::string_view Sentence(PgFailure failure);

  private:
    PgFailure failure_;
    std::string serverText_;
    std::string sqlState_;
};

// The failure a statement's SQLSTATE stands for, with the connection still open.
PgFailure failureForSqlState(std::string_view sqlState);

}  // namespace data::pg
