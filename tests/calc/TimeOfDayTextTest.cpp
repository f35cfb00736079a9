#include "calc/TimeOfDayText.h"

#include <gtest/gtest.h>

#include "calc/TimeText.h"

namespace {

// The printout writes its times itself; they must read exactly as the calculation's own
// "hh:mm:ss" text, for every second of the day and for values outside the day.
TEST(TimeOfDayText, MatchesTheCalculationsText) {
    auto check = [](std::int64_t seconds) {
        const auto value = calc::TimeValue::FromSeconds(seconds);
        std::string out = "x";
        calc::appendTimeOfDay(out, value);
        ASSERT_EQ(out, "x" + calc::formatHHMMSS(value)) << seconds << " s";
    };
    for (std::int64_t s = 0; s < calc::TimeValue::kSecondsPerDay; ++s) {
        check(s);
    }
    for (std::int64_t s :
         {-1LL, -86400LL, -90061LL, 86400LL, 90061LL, 3LL * 86400 + 59, 999999999LL}) {
        check(s);
    }
}

}  // namespace
