#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "data/Value.h"

namespace data {

// A parameter of a statement, written ":name" in the SQL text.
class Param {
public:
    // Its value is 0 (integers) or "" until set.
    Param(std::string name, FieldKind kind);

    const std::string& Name() const { return name_; }
    FieldKind Kind() const { return kind_; }
    const Value& GetValue() const { return value_; }
    // Throws EngineError for a text that is no number.
    std::int32_t AsInteger() const;
    // Throws EngineError for a time parameter, or a value out of a 16-bit parameter's range.
    void SetAsInteger(std::int32_t value);
    // Takes the text as a column of the parameter's kind would; throws EngineError as it would.
    void SetAsString(std::string_view text);

private:
    std::string name_;
    FieldKind kind_;
    Value value_;
};

}  // namespace data
