#pragma once

#include <chrono>
#include <optional>
#include <string_view>

namespace calc {

// The month of a card's month text: "Janeiro" to "Dezembro" give 1 to 12, matched ignoring
// letter case, accents and blanks at either end, so " março ", "MARCO" and "Março" all give 3.
// Nothing for any other text (a typed "Mar", "13", an empty text); never throws.
std::optional<int> monthOfName(std::string_view text);

// The name of month 1 to 12 as the month box lists it ("Janeiro", "Março", ...); empty for any
// other number.
std::string_view monthName(int month);

// The year of a card's month when it is first stored on `today`: the year of the latest month
// of that number not after today, so "Dezembro" stored on 5 January 2027 is of 2026 and
// "Janeiro" stored on 5 January 2027 of 2027. `month` is 1 to 12.
int cardYear(int month, std::chrono::year_month_day today);

// Both steps at once: the card's year for its month text, or nothing when the text is not a
// month's name.
std::optional<int> cardYearOfMonthText(std::string_view monthText,
                                       std::chrono::year_month_day today);

}  // namespace calc
