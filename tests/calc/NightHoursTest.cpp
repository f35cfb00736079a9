#include <gtest/gtest.h>

#include "calc/NightHours.h"
#include "calc/TimeText.h"

namespace {

calc::TimeValue t(const char* text) { return calc::constantTime(text); }

struct PeriodCase {
    const char* entry;
    const char* exit;
    const char* night;
};

// Every row of the night table and its edges: the window is 22:00 to 05:00.
TEST(NightHoursOfPeriod, SettledRows) {
    const PeriodCase cases[] = {
        {"00:00", "00:00", "00:00"},  // row 1: empty period
        {"08:00", "12:00", "00:00"},  // row 2: day period
        {"06:00", "06:00", "00:00"},
        {"05:01", "21:59", "00:00"},
        {"20:00", "06:00", "07:00"},  // row 3: through the whole night
        {"21:59", "05:01", "07:00"},
        {"18:00", "22:00", "00:00"},  // row 4: an exit at 22:00 counts as 22:00 or later
        {"18:00", "23:00", "01:00"},
        {"05:01", "23:59", "01:59"},
        {"19:00", "01:00", "03:00"},  // row 5
        {"16:00", "00:00", "02:00"},  // an exit of 00:00 is midnight
        {"18:00", "05:00", "07:00"},  // an exit at 05:00 counts up to 05:00
        {"22:00", "23:30", "01:30"},  // row 6: an entry at 22:00 counts as 22:00 or later
        {"22:00", "22:00", "00:00"},
        {"23:00", "23:59", "00:59"},
        {"22:00", "05:00", "07:00"},  // row 7
        {"23:30", "03:00", "03:30"},
        {"23:00", "00:00", "01:00"},
        {"23:00", "06:00", "06:00"},  // row 8
        {"22:00", "21:59", "07:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.entry) + " to " + c.exit);
        EXPECT_EQ(calc::NightHoursOfPeriod(t(c.entry), t(c.exit)), t(c.night));
    }
}

// The periods the table leaves open get the part of the period inside any night window.
TEST(NightHoursOfPeriod, OpenKindsGetTheTrueNightTime) {
    const PeriodCase cases[] = {
        {"01:00", "08:00", "04:00"},  // early entry, inside the night that began the day before
        {"05:00", "08:00", "00:00"},  // entry at the window's end
        {"00:00", "05:00", "05:00"},
        {"03:00", "23:00", "03:00"},  // two nights: 03:00-05:00 and 22:00-23:00
        {"04:00", "02:00", "05:00"},  // past midnight: 04:00-05:00 and 22:00-02:00
        {"02:00", "02:00", "00:00"},  // an empty period
        {"00:30", "00:00", "06:30"},  // 00:30-05:00 and 22:00-24:00
        {"23:00", "22:30", "06:30"},  // more than 22 hours: 23:00-05:00 and 22:00-22:30
        {"23:59", "23:00", "06:01"},  // 23:59-05:00 and 22:00-23:00
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.entry) + " to " + c.exit);
        EXPECT_EQ(calc::NightHoursOfPeriod(t(c.entry), t(c.exit)), t(c.night));
    }
}

TEST(NightHoursOfPeriod, NeverExceedsThePeriodOrTheWindow) {
    for (int e = 0; e < 24 * 60; e += 7) {
        for (int s = 0; s < 24 * 60; s += 11) {
            const auto entry = calc::TimeValue::FromHMS(0, e);
            const auto exit = calc::TimeValue::FromHMS(0, s);
            const auto night = calc::NightHoursOfPeriod(entry, exit);
            const auto length = exit >= entry ? exit - entry
                                              : calc::TimeValue::FromHMS(24, 0) - entry + exit;
            ASSERT_GE(night, calc::TimeValue());
            ASSERT_LE(night, length);
            ASSERT_LE(night, calc::TimeValue::FromHMS(7, 0)) << e << " " << s;
        }
    }
}

TEST(NightStep, SumsBothPeriodsAndLeavesNoWorkingValues) {
    calc::CalcState s;
    s.e1p = t("18:00");
    s.s1p = t("23:00");
    s.e2p = t("23:30");
    s.s2p = t("03:00");
    calc::NightStep(s);
    EXPECT_EQ(s.hnoturna, t("04:30"));
    EXPECT_EQ(s.noturna1p, calc::TimeValue());
    EXPECT_EQ(s.noturna2p, calc::TimeValue());
}

}  // namespace
