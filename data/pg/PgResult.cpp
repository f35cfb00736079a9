/*
 * Wraps a libpq result as a move-only owner: the object that holds the pointer frees it, and the
 * accessors read straight from libpq's memory without keeping copies.
 */
#include "data/pg/PgResult.h"

#include <cstdlib>
#include <utility>

#include "data/pg/LibPq.h"

namespace data::pg {

PgResult::~PgResult() {
    // PQclear does nothing for null, which is what a moved-from object holds.
    libpq().PQclear(result_);
}

PgResult::PgResult(PgResult&& other) noexcept : result_(std::exchange(other.result_, nullptr)) {}

PgResult& PgResult::operator=(PgResult&& other) noexcept {
    // Without this test, assigning an object to itself would free the result and then keep the
    // freed pointer.
    if (this != &other) {
        libpq().PQclear(result_);
        result_ = std::exchange(other.result_, nullptr);
    }
    return *this;
}

int PgResult::Rows() const {
    return libpq().PQntuples(result_);
}

int PgResult::Columns() const {
    return libpq().PQnfields(result_);
}

std::string PgResult::ColumnName(int column) const {
    const char* name = libpq().PQfname(result_, column);
    return name ? name : "";
}

unsigned PgResult::Type(int column) const {
    return libpq().PQftype(result_, column);
}

int PgResult::Modifier(int column) const {
    return libpq().PQfmod(result_, column);
}

bool PgResult::ReturnsRows() const {
    // Also true for a SELECT that found no rows.
    return libpq().PQresultStatus(result_) == PGRES_TUPLES_OK;
}

bool PgResult::IsNull(int row, int column) const {
    return libpq().PQgetisnull(result_, row, column) == 1;
}

std::string_view PgResult::Text(int row, int column) const {
    // The view points into the result, so it must not be used after this object is destroyed or
    // assigned to.
    return {libpq().PQgetvalue(result_, row, column),
            static_cast<std::size_t>(libpq().PQgetlength(result_, row, column))};
}

std::optional<std::string> PgResult::Value(int row, int column) const {
    if (IsNull(row, column)) {
        return std::nullopt;
    }
    return std::string(Text(row, column));
}

long PgResult::AffectedRows() const {
    const char* tuples = libpq().PQcmdTuples(result_);
    // An UPDATE of 12 rows gives "12"; a command without a count gives "", which becomes 0.
    return tuples && *tuples ? std::strtol(tuples, nullptr, 10) : 0;
}

std::string PgResult::CommandStatus() const {
    const char* status = libpq().PQcmdStatus(result_);
    return status ? status : "";
}

}  // namespace data::pg
