// Fuzzes the time clock's file reader and the pairing with any bytes: the reader may only read
// or refuse, as it does with every line taken the whole way; what it reads keeps its promises
// (valid employee numbers, problems by line), and every paired day goes through the day
// calculation.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "calc/TimeValue.h"
#include "timeclock/AfdReader.h"
#include "timeclock/Pairing.h"
#include "timeclock/PersonId.h"
#include "timeclock/Testing.h"

namespace {

void check(bool ok) {
    if (!ok) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    timeclock::ReadOptions options;
    options.maxProblems = 20;
    timeclock::AfdFile file;
    std::string refused;
    try {
        file = timeclock::readAfd(bytes, options);
    } catch (const timeclock::AfdRefused& e) {
        refused = e.what();
    }
    // The usual punches read at once read as every line taken the whole way.
    try {
        check(timeclock::testing::readAfdLineByLine(bytes, options) == file && refused.empty());
    } catch (const timeclock::AfdRefused& e) {
        check(refused == e.what());
    }
    if (!refused.empty()) {
        return 0;
    }
    check(std::is_sorted(file.problems.begin(), file.problems.end(),
                         [](const auto& a, const auto& b) { return a.line < b.line; }));
    for (const auto& p : file.problems) {
        check(p.line >= 0 && p.line <= file.lines && !p.text.empty());
    }
    for (const auto& p : file.punches) {
        check(timeclock::isValidPersonKey(p.key));
        check(p.line >= 2 && p.line <= file.lines);
        check(p.record == '3' || p.record == '7');
    }
    for (const auto& e : file.employees) {
        check(timeclock::isValidPersonKey(e.key));
    }
    const timeclock::Pairing pairing = timeclock::pairPunches(file.punches);
    std::size_t punches = 0;
    for (const auto& day : pairing.days) {
        punches += day.punches.size();
        if (day.status == timeclock::DayStatus::Paired) {
            check(day.punches.size() == 2 || day.punches.size() == 4);
            const calc::StoredDay stored =
                timeclock::storedDay(day, calc::TimeValue::FromHMS(8, 0));
            check(stored.day >= 1 && stored.day <= 31);
            check(stored.nsrs.size() == day.punches.size());
        } else {
            check(day.punches.size() % 2 == 1 || day.punches.size() > 4);
        }
    }
    check(punches <= file.punches.size());
    return 0;
}
