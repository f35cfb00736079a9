#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace data {

// The kinds of column the tables use, from their declared types:
// VARCHAR(n) text of at most n characters, SMALLINT 16-bit, INTEGER 32-bit, TIME a time of day
// stored as the text "hh:mm:ss".
enum class FieldKind { Text, SmallInt, Integer, Time };

struct FieldDef {
    std::string name;
    FieldKind kind = FieldKind::Text;
    int size = 0;  // characters, for text columns
};

// One stored value as SQLite holds it: null, an integer or a text.
using Value = std::variant<std::monostate, std::int64_t, std::string>;

inline bool isNull(const Value& v) { return std::holds_alternative<std::monostate>(v); }

}  // namespace data
