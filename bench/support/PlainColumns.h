#pragma once

#include <sqlite3.h>

#include <optional>
#include <string>

#include "calc/CardRow.h"
#include "calc/TimeValue.h"

namespace benchsupport {

// A column of the current row of a plain statement as text; nothing for null.
inline std::optional<std::string> plainText(sqlite3_stmt* s, int column) {
    const auto* t = sqlite3_column_text(s, column);
    if (t == nullptr) {
        return std::nullopt;
    }
    return std::string(reinterpret_cast<const char*>(t),
                       static_cast<std::size_t>(sqlite3_column_bytes(s, column)));
}

// A stored time, "hh:mm:ss", read at its best: no checks beyond the digits' places.
inline std::optional<calc::TimeValue> plainTime(sqlite3_stmt* s, int column) {
    const auto* t = sqlite3_column_text(s, column);
    if (t == nullptr || sqlite3_column_bytes(s, column) < 8) {
        return std::nullopt;
    }
    const auto two = [t](int at) { return (t[at] - '0') * 10 + (t[at + 1] - '0'); };
    return calc::TimeValue::FromHMS(two(0), two(3), two(6));
}

// A small integer column; nothing for null.
inline std::optional<int> plainInt(sqlite3_stmt* s, int column) {
    if (sqlite3_column_type(s, column) == SQLITE_NULL) {
        return std::nullopt;
    }
    return sqlite3_column_int(s, column);
}

// "NOME, MES, DIA1, ..., DIA31, H_NOTURNA1, ..., H_EXTRA31, T_HNOTURNA, T_EXTRA, T_HDIURNA,
// H_MENOR": the columns of a card that its printout and its PDF pages read.
inline std::string printedColumns() {
    std::string columns = "NOME, MES";
    for (const char* prefix : {"DIA", "H_NOTURNA", "H_EXTRA"}) {
        for (int d = 1; d <= calc::CardRow::kDays; ++d) {
            columns += std::string(", ") + prefix + std::to_string(d);
        }
    }
    return columns + ", T_HNOTURNA, T_EXTRA, T_HDIURNA, H_MENOR";
}

// The card in the current row of a statement of printedColumns().
inline calc::CardRow plainPrintedCard(sqlite3_stmt* s) {
    constexpr int kDays = calc::CardRow::kDays;
    calc::CardRow row;
    row.NOME = plainText(s, 0);
    row.MES = plainText(s, 1);
    for (int d = 0; d < kDays; ++d) {
        row.DIA[d] = plainInt(s, 2 + d);
        row.H_NOTURNA[d] = plainTime(s, 2 + kDays + d);
        row.H_EXTRA[d] = plainTime(s, 2 + 2 * kDays + d);
    }
    row.T_HNOTURNA = plainText(s, 2 + 3 * kDays);
    row.T_EXTRA = plainText(s, 3 + 3 * kDays);
    row.T_HDIURNA = plainText(s, 4 + 3 * kDays);
    row.H_MENOR = plainText(s, 5 + 3 * kDays);
    return row;
}

}  // namespace benchsupport
