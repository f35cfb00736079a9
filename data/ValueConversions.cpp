/*
 * Converts between the texts, integers and times that callers handle and the null, integer or text
 * that a column stores. On the way in, valueFromText picks the rule by the column's kind, and
 * checks and normalises before anything is stored. On the way out, the three readers accept more
 * forms than valueFromText writes, since a stored text may be in another form. No state is kept,
 * so calls may come in any order.
 */
#include "data/ValueConversions.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>

#include "base/Utf8.h"
#include "calc/TimeText.h"
#include "data/EngineError.h"
#include "data/sqlite/SqlText.h"

namespace data {

namespace {

// Succeeds only if the whole trimmed text is one number: "12a" stops at the "a" and gives nothing,
// as does a number too large for 64 bits.
std::optional<std::int64_t> parseDecimal(std::string_view text) {
    text = trimBlanks(text);
    // std::from_chars takes a leading minus but not a plus, so the plus is removed first.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

bool hasDigit(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<calc::TimeValue> parseStoredTime(std::string_view text) {
    return calc::parseTimeTextWithSeconds(text);
}

// "hh:mm:ss" as the engine writes it: two digits each, hours 00 to 23.
bool isStoredTimeForm(std::string_view t) {
    const auto digit = [&](std::size_t i, char max) { return t[i] >= '0' && t[i] <= max; };
    // The length test must stay first, because digit() indexes without a bounds check. The hour's
    // second digit depends on its first: "23:59:59" passes, "24:00:00" does not.
    return t.size() == 8 && t[2] == ':' && t[5] == ':' && digit(0, '2') &&
           digit(1, t[0] == '2' ? '3' : '9') && digit(3, '5') && digit(4, '9') && digit(6, '5') &&
           digit(7, '9');
}

// A time in the stored form, read without the general parser (the printout reads many).
calc::TimeValue storedFormTime(std::string_view t) {
    // Needs a text that isStoredTimeForm has accepted: "08:30:15" gives 8, 30 and 15 from
    // positions 0, 3 and 6.
    const auto two = [&](std::size_t i) { return (t[i] - '0') * 10 + (t[i + 1] - '0'); };
    return calc::TimeValue::FromHMS(two(0), two(3), two(6));
}

}  // namespace

bool isIntegerKind(FieldKind kind) {
    return kind == FieldKind::SmallInt || kind == FieldKind::Integer;
}

void checkRange(const std::string& name, FieldKind kind, std::int64_t value) {
    // Any kind other than SmallInt gets the 32-bit limits; SmallInt allows -32768 to 32767.
    const std::int64_t low = kind == FieldKind::SmallInt ? std::numeric_limits<std::int16_t>::min()
                                                         : std::numeric_limits<std::int32_t>::min();
    const std::int64_t high = kind == FieldKind::SmallInt
                                  ? std::numeric_limits<std::int16_t>::max()
                                  : std::numeric_limits<std::int32_t>::max();
    if (value < low || value > high) {
        throw EngineError(std::to_string(value) + " is out of range for the field " + name);
    }
}

Value valueFromText(const FieldDef& def, std::string_view text) {
    switch (def.kind) {
        case FieldKind::Text: {
            if (!base::isValidUtf8(text)) {
                throw EngineError("the text for the field " + def.name + " is not valid UTF-8");
            }
            // The cut counts characters, not bytes, and needs the validity check above: with size
            // 3, "São Paulo" keeps "São", which is four bytes. A size of 0 means no limit.
            return std::string(
                def.size > 0 ? base::utf8Prefix(text, static_cast<std::size_t>(def.size)) : text);
        }
        case FieldKind::SmallInt:
        case FieldKind::Integer: {
            if (trimBlanks(text).empty()) {
                return Value{};
            }
            const auto value = parseDecimal(text);
            if (!value) {
                throw EngineError("'" + std::string(text) +
                                      "' não é um número inteiro válido para o campo " + def.name +
                                      ".",
                                  0, EngineError::Cause::Worded);
            }
            checkRange(def.name, def.kind, *value);
            return *value;
        }
        case FieldKind::Time: {
            if (!hasDigit(text)) {
                return Value{};  // an empty text, or a time field with no position filled
            }
            const auto value = parseStoredTime(text);
            if (!value) {
                throw EngineError("'" + std::string(text) +
                                      "' não é uma hora válida para o campo " + def.name + ".",
                                  0, EngineError::Cause::Worded);
            }
            // Rewritten rather than stored as typed, so "08:30" becomes "08:30:00", the form that
            // isStoredTimeForm recognises when it is read back.
            return calc::formatHHMMSS(*value);
        }
    }
    return Value{};
}

std::string textFromValue(FieldKind kind, const Value& value) {
    if (isNull(value)) {
        return "";
    }
    if (const auto* i = std::get_if<std::int64_t>(&value)) {
        return std::to_string(*i);
    }
    const std::string& text = std::get<std::string>(value);
    // Only a time in another form is parsed; one that cannot be parsed falls through and is
    // returned unchanged instead of throwing.
    if (kind == FieldKind::Time && !isStoredTimeForm(text)) {
        if (const auto t = parseStoredTime(text)) {
            return calc::formatHHMMSS(*t);
        }
    }
    return text;
}

std::int32_t integerFromValue(const std::string& name, const Value& value) {
    if (isNull(value)) {
        return 0;
    }
    std::optional<std::int64_t> number;
    if (const auto* i = std::get_if<std::int64_t>(&value)) {
        number = *i;
    } else {
        number = parseDecimal(std::get<std::string>(value));
    }
    if (!number) {
        // Only the text branch can leave the number empty, so std::get finds a string here.
        throw EngineError(
            "'" + std::get<std::string>(value) + "' não é um número inteiro válido (" + name + ")",
            0, EngineError::Cause::Worded);
    }
    // The column's own kind is not known here, so a SMALLINT column holding 40000 still reads. The
    // check keeps the cast below from losing bits.
    checkRange(name, FieldKind::Integer, *number);
    return static_cast<std::int32_t>(*number);
}

calc::TimeValue timeFromValue(const std::string& name, const Value& value) {
    if (isNull(value)) {
        return calc::TimeValue();
    }
    if (const auto* text = std::get_if<std::string>(&value)) {
        if (isStoredTimeForm(*text)) {
            return storedFormTime(*text);
        }
        if (const auto t = parseStoredTime(*text)) {
            return *t;
        }
        throw EngineError("'" + *text + "' não é uma hora válida (" + name + ")", 0,
                          EngineError::Cause::Worded);
    }
    // Only a stored integer gets this far.
    throw EngineError("the field " + name + " holds no time");
}

}  // namespace data
