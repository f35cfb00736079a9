#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "calc/TimeValue.h"

namespace calc {

// Reads a typed time "hh:mm" as the masked time fields give it back: two parts around ":",
// each with at least one digit and nothing but digits and blanks (a blank stands for an
// unfilled position, so " 7:30" and "7 :30" read 07:30), hours 0 to 23, minutes 0 to 59.
// Returns nothing for any other text; it never throws.
std::optional<TimeValue> parseTimeText(std::string_view text);

// As parseTimeText, also accepting a third part for the seconds (0 to 59): "23:59:59".
std::optional<TimeValue> parseTimeTextWithSeconds(std::string_view text);

// The calculation's constants, written as time texts. Throws std::invalid_argument on a text
// that is not a valid time, which only a programming error can cause.
TimeValue constantTime(std::string_view text);

// The end of the day, 24:00, formed as "23:59:59" plus "00:00:01": exactly 24 hours.
TimeValue endOfDay();

// "hh:mm" of the value as a time of day (whole days dropped, seconds not shown).
std::string formatHHMM(TimeValue value);

// "hh:mm:ss" of the value as a time of day (whole days dropped), eight characters.
std::string formatHHMMSS(TimeValue value);

}  // namespace calc
