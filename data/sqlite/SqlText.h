#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "data/Value.h"

namespace data {

std::string lowerAscii(std::string_view text);

// A name written as an SQL identifier: in double quotes, a quote inside doubled.
std::string quoteIdentifier(std::string_view name);

// The text without its leading and trailing blanks and tabs.
std::string_view trimBlanks(std::string_view text);
std::string upperAscii(std::string_view text);
bool equalsIgnoreCase(std::string_view a, std::string_view b);

// The kind and size of a column from its declared type: VARCHAR(n) or CHAR(n) text of n
// characters, SMALLINT, INTEGER (or INT), TIME; anything else is text without a size.
FieldDef fieldDefFromDeclaredType(std::string_view declared);

// A query of the form SELECT * FROM <table> [WHERE ...] [ORDER BY ...] [LIMIT ...]: every
// column of one table's rows, which the engine reads row by row through the rowid.
struct SelectStar {
    std::string table;  // as written, unquoted
    std::string rest;   // the clauses after the table, trimmed ("" when there are none)
};
std::optional<SelectStar> parseSelectStar(std::string_view sql);

// Whether the clauses ask for nothing but "ORDER BY <column> [ASC]" on the given column (or on
// rowid itself): the result is then every row of the table in rowid order.
bool ordersByRowid(std::string_view rest, std::string_view rowidColumn);

// The table named after the first FROM of a query, unquoted, or "".
std::string firstTableName(std::string_view sql);

// The engine's name for a result column: "FUNC(arg)" becomes "FUNC OF arg" (the function in
// upper case, the argument as written), so "Max(Controle)" is "MAX OF Controle". Other names
// stay as they are.
std::string resultColumnName(std::string_view name);

// For a "FUNC(arg)" result column: the function in upper case and the argument, trimmed.
struct Aggregate {
    std::string function;
    std::string argument;
};
std::optional<Aggregate> parseAggregate(std::string_view name);

}  // namespace data
