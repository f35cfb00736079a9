/*
 * Holds a parameter's value in the form its kind calls for, converting or refusing at the moment
 * it is set.
 */
#include "data/Param.h"

#include "data/EngineError.h"
#include "data/ValueConversions.h"

namespace data {

Param::Param(std::string name, FieldKind kind)
    : name_(std::move(name)),
      kind_(kind),
      value_(isIntegerKind(kind) ? Value(std::int64_t{0}) : Value(std::string())) {}

std::int32_t Param::AsInteger() const {
    return integerFromValue(name_, value_);
}

void Param::SetAsInteger(std::int32_t value) {
    // A text parameter keeps the decimal digits: 42 is stored as "42".
    if (kind_ == FieldKind::Text) {
        value_ = std::to_string(value);
        return;
    }
    if (kind_ == FieldKind::Time) {
        throw EngineError("the time parameter " + name_ + " takes no integer");
    }
    // Checked before the assignment, so a refused number leaves the earlier value in place.
    checkRange(name_, kind_, value);
    value_ = static_cast<std::int64_t>(value);
}

void Param::SetAsString(std::string_view text) {
    value_ = valueFromText(FieldDef{name_, kind_, 0}, text);
}

}  // namespace data
