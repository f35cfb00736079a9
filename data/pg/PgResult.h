#pragma once

#include <optional>
#include <string>
#include <string_view>

struct pg_result;

namespace data::pg {

// The rows of one successful statement, in libpq's text form, freed with the object. Rows and
// columns count from 0; reading outside them is a programming error (libpq gives "" then).
class PgResult {
  public:
    explicit PgResult(pg_result* result) noexcept : result_(result) {}
    ~PgResult();
    PgResult(PgResult&& other) noexcept;
    PgResult& operator=(PgResult&& other) noexcept;
    PgResult(const PgResult&) = delete;
    PgResult& operator=(const PgResult&) = delete;

    int Rows() const;
    int Columns() const;
    std::string ColumnName(int column) const;  // as the server names it (unquoted: lower case)

    // The type of a column (its OID: 21 smallint, 23 integer, 1043 varchar, 1083 time, ...)
    // and its type modifier (for varchar(n), n + 4; -1 when it has none).
    unsigned Type(int column) const;
    int Modifier(int column) const;
    // Whether the statement returned rows (a SELECT, or a statement with RETURNING).
    bool ReturnsRows() const;

    bool IsNull(int row, int column) const;
    std::string_view Text(int row, int column) const;  // "" for null
    std::optional<std::string> Value(int row, int column) const;

    // Rows that an INSERT, UPDATE or DELETE touched; 0 for other statements.
    long AffectedRows() const;
    // The command tag, for example "INSERT 0 1" or "ROLLBACK".
    std::string CommandStatus() const;

  private:
    pg_result* result_ = nullptr;
};

}  // namespace data::pg
