/*
 * Converts between time texts and TimeValue. Both parsers share parseParts, which cuts the text at
 * its colons and has parsePart check each piece; bad text gives an empty optional, and only
 * constantTime turns that into an exception. The formatters work on the time of day, so a value of
 * 24 hours or more loses its whole days.
 */
#include "calc/TimeText.h"

#include <array>
#include <cstdio>
#include <stdexcept>

namespace calc {

namespace {

// One part of a time text: up to two positions, each a digit or a blank, at least one digit.
std::optional<int> parsePart(std::string_view part, int maxValue) {
    if (part.empty() || part.size() > 2) {
        return std::nullopt;
    }
    int value = 0;
    int digits = 0;
    for (char c : part) {
        // Blanks are skipped wherever they stand, so " 7" and "7 " both read 7.
        if (c >= '0' && c <= '9') {
            value = value * 10 + (c - '0');
            ++digits;
        } else if (c != ' ') {
            return std::nullopt;
        }
    }
    // A part of blanks alone has the value 0 but no digit, and is refused rather than read as
    // zero.
    if (digits == 0 || value > maxValue) {
        return std::nullopt;
    }
    return value;
}

std::optional<TimeValue> parseParts(std::string_view text, bool allowSeconds) {
    std::array<std::string_view, 3> parts;
    std::size_t count = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t colon = text.find(':', start);
        // Tested before the store below, so a fourth part, as in "1:2:3:4", cannot be written past
        // the array.
        if (count == parts.size()) {
            return std::nullopt;
        }
        // "12:" yields an empty last part, which parsePart refuses.
        parts[count++] = text.substr(start, colon == std::string_view::npos ? colon : colon - start);
        if (colon == std::string_view::npos) {
            break;
        }
        start = colon + 1;
    }
    if (count < 2 || (count == 3 && !allowSeconds)) {
        return std::nullopt;
    }
    // The limit of 23 keeps "24:00" from being read, which is why endOfDay forms it as a sum.
    const auto h = parsePart(parts[0], 23);
    const auto m = parsePart(parts[1], 59);
    const auto s = count == 3 ? parsePart(parts[2], 59) : std::optional<int>(0);
    if (!h || !m || !s) {
        return std::nullopt;
    }
    return TimeValue::FromHMS(*h, *m, *s);
}

}  // namespace

std::optional<TimeValue> parseTimeText(std::string_view text) { return parseParts(text, false); }

std::optional<TimeValue> parseTimeTextWithSeconds(std::string_view text) {
    return parseParts(text, true);
}

TimeValue constantTime(std::string_view text) {
    const auto value = parseTimeTextWithSeconds(text);
    if (!value) {
        throw std::invalid_argument("not a valid time constant: " + std::string(text));
    }
    return *value;
}

TimeValue endOfDay() {
    static const TimeValue value = constantTime("23:59:59") + constantTime("00:00:01");
    return value;
}

std::string formatHHMM(TimeValue value) {
    // Always within one day, so the hours have two digits and the text fits the buffer; 24:00
    // shows as "00:00".
    const auto s = value.SecondsOfDay();
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d:%02d", static_cast<int>(s / 3600),
                  static_cast<int>(s / 60 % 60));
    return buf;
}

std::string formatHHMMSS(TimeValue value) {
    const auto s = value.SecondsOfDay();
    char buf[12];
    // splitDayValue picks digits by position, so the fixed two-digit fields must stay.
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", static_cast<int>(s / 3600),
                  static_cast<int>(s / 60 % 60), static_cast<int>(s % 60));
    return buf;
}

}  // namespace calc
