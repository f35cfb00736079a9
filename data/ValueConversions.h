#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "calc/TimeValue.h"
#include "data/Value.h"

namespace data {

// The conversions between the values the tables store (null, an integer, a text; a time as the
// text "hh:mm:ss") and the texts, integers and times that fields and parameters are read and
// set as. The same for every engine.

bool isIntegerKind(FieldKind kind);

// Throws EngineError when `value` is out of the range of the kind (16 or 32 bits).
void checkRange(const std::string& name, FieldKind kind, std::int64_t value);

// A text set into a column, in the form the column stores: a text column keeps its first
// `size` characters (never cutting a UTF-8 sequence); an integer column takes a decimal text, a
// time column a time text ("hh:mm" or "hh:mm:ss", blanks as unfilled positions). An empty
// text, or a time text without a digit, is null. Throws EngineError for anything else that is
// not valid (a text that is not UTF-8, a number out of range, a time that is not one).
Value valueFromText(const FieldDef& def, std::string_view text);

// A stored value as text: an integer as its decimal digits, a time as "hh:mm:ss" (a time stored
// in another valid form is given in that one), null as "". Never throws.
std::string textFromValue(FieldKind kind, const Value& value);

// A stored value as a 32-bit integer; null reads 0. Throws EngineError for a text that is no
// number, or a number out of range.
std::int32_t integerFromValue(const std::string& name, const Value& value);

// A stored time; null reads 00:00:00. Throws EngineError for a text that is no time, or an
// integer.
calc::TimeValue timeFromValue(const std::string& name, const Value& value);

}  // namespace data
