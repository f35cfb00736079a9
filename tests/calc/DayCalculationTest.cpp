/*
 * Checks how a day's daily hours and two entry and exit pairs become worked, night, extra and
 * short hours. The period lengths are added and compared with the daily hours; when they fall
 * short, a callback decides whether the calculation goes on. A yes completes the day and a no
 * stops it before the night hours. The state is reused between calls in some tests, to show that
 * old results do not leak into new ones.
 */
#include <gtest/gtest.h>

#include "calc/DayCalculation.h"
#include "calc/TimeText.h"

namespace {

calc::TimeValue t(const char* text) { return calc::constantTime(text); }

// One row: the daily hours, both periods, and the four results expected. A second period of 00:00
// to 00:00 has no length and stands for a day with one period.
struct DayCase {
    const char* diaria;
    const char* e1p;
    const char* s1p;
    const char* e2p;
    const char* s2p;
    bool asks;  // the short-day question is asked (and answered Yes)
    // Trabalhadas / Noturnas / Extras / a Menor
    const char* trab;
    const char* noturna;
    const char* extra;
    const char* menor;
};

TEST(CalculateDay, WholeDays) {
    // In the fifth row, 18:00-23:00 and 23:30-03:00 make 8:30. Against 8:00 daily, worked hours
    // stop at 08:00 and 00:30 is extra; the time after 22:00 gives 1:00 + 3:30 = 04:30 of night.
    // The 23:00-06:00 row has only 6 night hours, as they end at 05:00. With daily hours of zero,
    // all the time is extra and no question is asked.
    const DayCase cases[] = {
        {"08:00", "08:00", "12:00", "13:00", "17:00", false, "08:00", "00:00", "00:00", "00:00"},
        {"08:00", "08:00", "12:00", "13:00", "18:30", false, "08:00", "00:00", "01:30", "00:00"},
        {"08:00", "08:00", "12:00", "13:00", "16:00", true, "07:00", "00:00", "00:00", "01:00"},
        {"08:00", "08:00", "12:00", "00:00", "00:00", true, "04:00", "00:00", "00:00", "04:00"},
        {"08:00", "08:00", "12:00", "18:00", "00:00", false, "08:00", "02:00", "02:00", "00:00"},
        {"08:00", "18:00", "23:00", "23:30", "03:00", false, "08:00", "04:30", "00:30", "00:00"},
        {"07:00", "22:00", "05:00", "00:00", "00:00", false, "07:00", "07:00", "00:00", "00:00"},
        {"06:00", "23:00", "06:00", "00:00", "00:00", false, "06:00", "06:00", "01:00", "00:00"},
        {"08:00", "20:00", "06:00", "00:00", "00:00", false, "08:00", "07:00", "02:00", "00:00"},
        {"00:00", "08:00", "12:00", "13:00", "17:00", false, "00:00", "00:00", "08:00", "00:00"},
        // periods that add up exactly to the daily hours are not short
        {"07:30", "08:15", "12:00", "13:00", "16:45", false, "07:30", "00:00", "00:00", "00:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.diaria) + " " + c.e1p + "-" + c.s1p + " " + c.e2p + "-" +
                     c.s2p);
        calc::CalcState s;
        // Counting the calls shows that the question comes once on a short day and not at all
        // otherwise, even when the sum equals the daily hours.
        int asked = 0;
        const bool done = calc::CalculateDay(s, t(c.diaria), t(c.e1p), t(c.s1p), t(c.e2p),
                                             t(c.s2p), [&] {
                                                 ++asked;
                                                 return true;
                                             });
        EXPECT_TRUE(done);
        EXPECT_EQ(asked, c.asks ? 1 : 0);
        EXPECT_EQ(calc::formatHHMM(s.htrab), c.trab);
        EXPECT_EQ(calc::formatHHMM(s.hnoturna), c.noturna);
        EXPECT_EQ(calc::formatHHMM(s.hextra), c.extra);
        EXPECT_EQ(calc::formatHHMM(s.hmenor), c.menor);
        // The night parts of the two periods are only working values and must be back at zero when
        // the day is done.
        EXPECT_EQ(s.noturna1p, calc::TimeValue());
        EXPECT_EQ(s.noturna2p, calc::TimeValue());
    }
}

TEST(PeriodLength, RunsPastMidnightWhenTheExitIsEarlier) {
    EXPECT_EQ(calc::PeriodLength(t("08:00"), t("12:00")), t("04:00"));
    EXPECT_EQ(calc::PeriodLength(t("18:00"), t("00:00")), t("06:00"));
    EXPECT_EQ(calc::PeriodLength(t("22:00"), t("05:00")), t("07:00"));
    // Equal times mean no time at all, not a full day.
    EXPECT_EQ(calc::PeriodLength(t("00:00"), t("00:00")), t("00:00"));
    EXPECT_EQ(calc::PeriodLength(t("13:10"), t("13:10")), t("00:00"));
    // The longest period in whole minutes, 23:59, one minute less than a day.
    EXPECT_EQ(calc::PeriodLength(t("00:01"), t("00:00")).Seconds(), 86400 - 60);
}

TEST(CalculateDay, ANoLeavesTheDayUncompleted) {
    calc::CalcState s;
    // Leftovers from an earlier calculation, so the zeros expected below prove that they were
    // cleared.
    s.hextra = t("03:00");
    s.hnoturna = t("02:00");
    s.hmenor = t("01:00");
    const bool done = calc::CalculateDay(s, t("08:00"), t("08:00"), t("12:00"), t("22:00"),
                                         t("23:00"), [] { return false; });
    EXPECT_FALSE(done);
    EXPECT_EQ(s.htrab, t("05:00"));  // the sum of the periods
    EXPECT_EQ(s.hextra, calc::TimeValue());
    EXPECT_EQ(s.hmenor, calc::TimeValue());
    // The second period, 22:00 to 23:00, lies in the night, so a night step would have left 01:00
    // here.
    EXPECT_EQ(s.hnoturna, calc::TimeValue());  // the night step never ran
    EXPECT_EQ(s.hdiaria, t("08:00"));
    // The inputs and period lengths stay stored even though the day was not completed.
    EXPECT_EQ(s.e2p, t("22:00"));
    EXPECT_EQ(s.periodo1, t("04:00"));
    EXPECT_EQ(s.periodo2, t("01:00"));
}

TEST(CalculateDay, RecalculatingAfterAYesClearsTheShortHours) {
    calc::CalcState s;
    // Four and three hours against eight leave one short; the second call makes nine, so the short
    // hour must go and one extra hour appear.
    ASSERT_TRUE(calc::CalculateDay(s, t("08:00"), t("08:00"), t("12:00"), t("13:00"),
                                   t("16:00"), [] { return true; }));
    EXPECT_EQ(s.hmenor, t("01:00"));
    int asked = 0;
    ASSERT_TRUE(calc::CalculateDay(s, t("08:00"), t("08:00"), t("12:00"), t("13:00"),
                                   t("18:00"), [&] { return ++asked, true; }));
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(s.hmenor, calc::TimeValue());
    EXPECT_EQ(s.hextra, t("01:00"));
    EXPECT_EQ(s.htrab, t("08:00"));
}

TEST(CalculateDay, TheSameDayTwiceGivesTheSameNightHours) {
    calc::CalcState s;
    // Each call works on the same state. Night hours added to the previous result would give 09:00
    // the second time.
    auto once = [&] {
        calc::CalculateDay(s, t("08:00"), t("18:00"), t("23:00"), t("23:30"), t("03:00"),
                           [] { return true; });
        return s.hnoturna;
    };
    EXPECT_EQ(once(), t("04:30"));
    EXPECT_EQ(once(), t("04:30"));
}

}  // namespace
