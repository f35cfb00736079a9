#include <sqlite3.h>

#include <string>

#include "bench/support/Cards.h"
#include "bench/support/Clock.h"
#include "calc/TimeValue.h"
#include "print/CardLayout.h"

namespace benchsupport {

namespace {

// "NOME, MES, DIA1, ..., DIA31, H_NOTURNA1, ..., H_EXTRA31, T_HNOTURNA, T_EXTRA, T_HDIURNA,
// H_MENOR": the columns of a card that its printout reads.
std::string printedColumns() {
    std::string columns = "NOME, MES";
    for (const char* prefix : {"DIA", "H_NOTURNA", "H_EXTRA"}) {
        for (int d = 1; d <= calc::CardRow::kDays; ++d) {
            columns += std::string(", ") + prefix + std::to_string(d);
        }
    }
    return columns + ", T_HNOTURNA, T_EXTRA, T_HDIURNA, H_MENOR";
}

std::optional<std::string> text(sqlite3_stmt* s, int column) {
    const auto* t = sqlite3_column_text(s, column);
    if (t == nullptr) {
        return std::nullopt;
    }
    return std::string(reinterpret_cast<const char*>(t),
                       static_cast<std::size_t>(sqlite3_column_bytes(s, column)));
}

// A stored time, "hh:mm:ss", read at its best: no checks beyond the digits' places.
std::optional<calc::TimeValue> time(sqlite3_stmt* s, int column) {
    const auto* t = sqlite3_column_text(s, column);
    if (t == nullptr || sqlite3_column_bytes(s, column) < 8) {
        return std::nullopt;
    }
    const auto two = [t](int at) { return (t[at] - '0') * 10 + (t[at + 1] - '0'); };
    return calc::TimeValue::FromHMS(two(0), two(3), two(6));
}

}  // namespace

long long plainPrintout(const std::filesystem::path& file, const std::string& company,
                        std::size_t* bytes) {
    PlainConnection plain(file);
    const long long start = monotonicNs();
    sqlite3_stmt* s = plain.Prepare("SELECT " + printedColumns() + " FROM FICHA ORDER BY CONTROLE");
    const std::optional<std::string> heading = company;
    constexpr int kDays = calc::CardRow::kDays;
    std::string out;
    std::size_t total = 0;
    std::uint64_t card = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
        calc::CardRow row;
        row.NOME = text(s, 0);
        row.MES = text(s, 1);
        for (int d = 0; d < kDays; ++d) {
            if (sqlite3_column_type(s, 2 + d) != SQLITE_NULL) {
                row.DIA[d] = sqlite3_column_int(s, 2 + d);
            }
            row.H_NOTURNA[d] = time(s, 2 + kDays + d);
            row.H_EXTRA[d] = time(s, 2 + 2 * kDays + d);
        }
        row.T_HNOTURNA = text(s, 2 + 3 * kDays);
        row.T_EXTRA = text(s, 3 + 3 * kDays);
        row.T_HDIURNA = text(s, 4 + 3 * kDays);
        row.H_MENOR = text(s, 5 + 3 * kDays);
        out.clear();
        print::appendCardLayout(out, row, heading);
        if (print::endsGroup(++card)) {
            out += "\r\n\r\n\r\n";
        }
        total += out.size();
    }
    sqlite3_finalize(s);
    const long long took = monotonicNs() - start;
    *bytes = total;
    return took;
}

}  // namespace benchsupport
