/*
 * Times the building of every card's printout and keeps only the byte count. Each row becomes a
 * card, is laid out in one reused string, and adds its size to the total; the clock covers
 * preparing through finalizing the statement.
 */
#include <sqlite3.h>

#include <string>

#include "bench/support/Cards.h"
#include "bench/support/Clock.h"
#include "bench/support/PlainColumns.h"
#include "calc/TimeValue.h"
#include "print/CardLayout.h"

namespace benchsupport {

long long plainPrintout(const std::filesystem::path& file, const std::string& company,
                        std::size_t* bytes) {
    PlainConnection plain(file);
    const long long start = monotonicNs();
    sqlite3_stmt* s = plain.Prepare("SELECT " + printedColumns() + " FROM FICHA ORDER BY CONTROLE");
    const std::optional<std::string> heading = company;
    std::string out;
    std::size_t total = 0;
    std::uint64_t card = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
        const calc::CardRow row = plainPrintedCard(s);
        out.clear();
        print::appendCardLayout(out, row, heading);
        // Counted up before the test, so the first card is number 1.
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
