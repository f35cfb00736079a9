#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "calc/CardRow.h"

namespace print {

// Lines of one printed card.
inline constexpr int kCardLines = 21;

// The end of every printed line: CR LF.
inline constexpr char kLineEnd[] = "\r\n";

// After every third card of a printout come three empty lines (66 lines, one 11-inch form of
// continuous paper at 6 lines an inch, for three cards).
inline constexpr int kCardsPerGroup = 3;
inline constexpr int kLinesAfterGroup = 3;

// True when the card counted cardNumber (from 1) in its printout is followed by the empty lines.
constexpr bool endsGroup(std::uint64_t cardNumber) {
    return cardNumber % kCardsPerGroup == 0;
}

// The 21 lines of one card as text, without line ends.
using CardText = std::array<std::string, kCardLines>;

// The 21 lines of one card for the dot-matrix printer, each ended by CR LF, as Windows-1252
// bytes: line 1 the company name (nomeEmpresa, nothing when empty) after 46 blanks; line 2
// the employee and the month; line 3 the heading; lines 4 to 18 days 1 to 15 beside days 16
// to 30; line 19 day 31; lines 20 and 21 the month totals. Values are written at their own
// length, never cut or filled, so a longer or shorter value moves the rest of its line.
// Throws std::runtime_error only when the Windows-1252 conversion is missing.
std::string cardLayout(const calc::CardRow& row, const std::optional<std::string>& nomeEmpresa);

// As cardLayout, appending to out.
void appendCardLayout(std::string& out, const calc::CardRow& row,
                      const std::optional<std::string>& nomeEmpresa);

// The same 21 lines as cardLayout, as text without line ends, for a page drawn by the program
// itself: the stored texts keep their UTF-8 as they are (control characters and all; whoever
// draws them decides), everything else is the printout's own ASCII. Never throws but for
// std::bad_alloc.
CardText cardText(const calc::CardRow& row, const std::optional<std::string>& nomeEmpresa);

}  // namespace print
