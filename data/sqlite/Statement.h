#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "data/Value.h"

struct sqlite3_stmt;

namespace data {

class Connection;

// One prepared SQLite statement, finalized with the object. Its connection must outlive it.
// Exactly one statement is compiled: a text with anything but blanks after it is refused.
class Statement {
public:
    // Throws EngineError with SQLite's text (for example "no such table: FICHA").
    Statement(Connection& connection, std::string_view sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // True with a row to read, false when the statement is done. Throws EngineError.
    bool Step();
    // Back to the start with every parameter unbound; ends the statement's read. Never throws.
    void Reset() noexcept;

    void Bind(int index, const Value& value);  // 1-based
    int ParamCount() const;
    std::string ParamName(int index) const;  // 1-based; "" for a nameless parameter

    int ColumnCount() const;
    std::string ColumnName(int index) const;
    const char* DeclaredType(int index) const;  // nullptr for an expression
    Value ColumnValue(int index) const;
    // The same into an existing value, reusing its text's memory.
    void ReadColumn(int index, Value& into) const;
    std::int64_t ColumnInt64(int index) const;

    // Whether the statement leaves the database as it is.
    bool IsReadOnly() const;

private:
    Connection& connection_;
    sqlite3_stmt* stmt_ = nullptr;
};

// Resets a statement when leaving the scope, so no read stays open after an error.
class StatementReset {
public:
    explicit StatementReset(Statement& statement) : statement_(statement) {}
    ~StatementReset() { statement_.Reset(); }
    StatementReset(const StatementReset&) = delete;
    StatementReset& operator=(const StatementReset&) = delete;

private:
    Statement& statement_;
};

}  // namespace data
