#pragma once

#include <optional>
#include <string>

#include "print/CardRow.h"

namespace print {

// Lines of one printed card.
inline constexpr int kCardLines = 21;

// The end of every printed line: CR LF.
inline constexpr char kLineEnd[] = "\r\n";

// The 21 lines of one card for the dot-matrix printer, each ended by CR LF, as Windows-1252
// bytes: line 1 the company name (nomeEmpresa, nothing when empty) after 46 blanks; line 2
// the employee and the month; line 3 the heading; lines 4 to 18 days 1 to 15 beside days 16
// to 30; line 19 day 31; lines 20 and 21 the month totals. Values are written at their own
// length, never cut or filled, so a longer or shorter value moves the rest of its line.
// Throws std::runtime_error only when the Windows-1252 conversion is missing.
std::string cardLayout(const CardRow& row, const std::optional<std::string>& nomeEmpresa);

// As cardLayout, appending to out.
void appendCardLayout(std::string& out, const CardRow& row,
                      const std::optional<std::string>& nomeEmpresa);

}  // namespace print
