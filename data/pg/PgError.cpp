/*
 * Turns a server failure into the exception the program throws: a fixed sentence for its kind,
 * then the server's text. A SQLSTATE maps to a PgFailure, which picks the sentence and lets
 * callers branch, as PgRows does when an insert fails.
 */
#include "data/pg/PgError.h"

namespace data::pg {

namespace {

std::string messageOf(PgFailure failure, const std::string& serverText) {
    std::string message(PgError::Sentence(failure));
    if (!serverText.empty()) {
        message += "\n" + serverText;
    }
    return message;
}

}  // namespace

// The base is built first, so messageOf reads serverText before the member's initialiser moves it
// away.
PgError::PgError(PgFailure failure, std::string serverText, std::string sqlState)
    : EngineError(messageOf(failure, serverText), 0, Cause::Worded),
      failure_(failure),
      serverText_(std::move(serverText)),
      sqlState_(std::move(sqlState)) {}

std::string_view PgError::Sentence(PgFailure failure) {
    switch (failure) {
        case PgFailure::Connect:
            return "Não foi possível conectar ao servidor de dados.";
        case PgFailure::ConnectionLost:
            return "A conexão com o servidor de dados foi perdida.";
        case PgFailure::RowLocked:
            return "O registro está em uso por outro computador e não foi liberado a tempo.";
        case PgFailure::KeyTaken:
            return "O servidor de dados já tem um registro com este número.";
        case PgFailure::Refused:
            break;
    }
    return "O servidor de dados recusou a operação.";
}

PgFailure failureForSqlState(std::string_view sqlState) {
    // Class 08: connection exceptions. 57P01 to 57P03: the server is shutting down, crashed or
    // cannot take connections now.
    if (sqlState.starts_with("08") || sqlState == "57P01" || sqlState == "57P02" ||
        sqlState == "57P03") {
        // Class 57 also holds 57014, a cancelled statement that leaves the connection open, so its
        // codes are matched whole, while 08006 matches by prefix.
        return PgFailure::ConnectionLost;
    }
    // lock_not_available (lock_timeout, NOWAIT), deadlock_detected, serialization_failure: another
    // connection had the rows.
    if (sqlState == "55P03" || sqlState == "40P01" || sqlState == "40001") {
        return PgFailure::RowLocked;
    }
    if (sqlState == "23505") {
        // PgRows::InsertedBefore relies on this kind to recognise a row that its broken insert had
        // stored.
        return PgFailure::KeyTaken;
    }
    return PgFailure::Refused;
}

}  // namespace data::pg
