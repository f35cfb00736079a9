/*
 * Checks how the times of a calculated day become hours and minutes filed under its day number,
 * and how those entries add up to the card's totals. A save splits each category, writes it into
 * the per-day arrays and keeps the whole day beside them. The sum then reads the arrays and leaves
 * numbers and padded texts in the same CalcState, from which the stored texts are built, so it has
 * to run after the last change to a day. The final test files stored days back into a state,
 * corrects them and expects the totals of a card typed from the start.
 */
#include <gtest/gtest.h>

#include "calc/CardSums.h"
#include "calc/DayCalculation.h"
#include "calc/TimeText.h"

namespace {

using calc::TimeValue;

TEST(SplitDayValue, DropsSecondsAndWholeDays) {
    struct Case {
        TimeValue value;
        int h, m;
    };
    // Seconds are cut off and not rounded, so 7:59:59 stays 7:59. Whole days fall away too: 25:30
    // becomes 1:30 and 24:00 becomes 0:00.
    const Case cases[] = {
        {TimeValue::FromHMS(7, 59, 59), 7, 59},
        {TimeValue::FromHMS(25, 30), 1, 30},
        {TimeValue::FromHMS(24, 0), 0, 0},
        {TimeValue::FromHMS(1, 30), 1, 30},
        {TimeValue::FromHMS(0, 45), 0, 45},
        {TimeValue::FromHMS(23, 59), 23, 59},
        {TimeValue(), 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.Seconds());
        const auto split = calc::splitDayValue(c.value);
        EXPECT_EQ(split.hours, c.h);
        EXPECT_EQ(split.minutes, c.m);
    }
}

TEST(SaveDayIntoArrays, FilesTheFourCategoriesUnderTheDay) {
    calc::CalcState s;
    s.dia = 5;
    s.hextra = TimeValue::FromHMS(1, 30);
    s.hnoturna = TimeValue::FromHMS(0, 45);
    s.hmenor = TimeValue::FromHMS(0, 0);
    s.htrab = TimeValue::FromHMS(7, 59, 59);
    calc::saveDayIntoArrays(s);
    EXPECT_EQ(s.diasExtraH[5], 1);
    EXPECT_EQ(s.diasExtraM[5], 30);
    EXPECT_EQ(s.diasNoturnaH[5], 0);
    EXPECT_EQ(s.diasNoturnaM[5], 45);
    EXPECT_EQ(s.diasMenorH[5], 0);
    EXPECT_EQ(s.diasMenorM[5], 0);
    EXPECT_EQ(s.diasTrabH[5], 7);
    EXPECT_EQ(s.diasTrabM[5], 59);
    // Besides the arrays, the state holds the split values of the day saved last.
    EXPECT_EQ(s.extraH, 1);
    EXPECT_EQ(s.extraM, 30);
    EXPECT_EQ(s.trabH, 7);
    EXPECT_EQ(s.trabM, 59);
    // The days on either side must stay untouched, which would show an index off by one.
    EXPECT_EQ(s.diasExtraH[4], 0);
    EXPECT_EQ(s.diasExtraH[6], 0);

    // The same day saved again keeps only the second save's values.
    s.hextra = TimeValue::FromHMS(2, 0);
    calc::saveDayIntoArrays(s);
    EXPECT_EQ(s.diasExtraH[5], 2);
    EXPECT_EQ(s.diasExtraM[5], 0);
}

TEST(SaveDayIntoArrays, RefusesADayOutsideTheMonth) {
    // Slot 0 is no day of the month, so 0 is refused just like 32.
    for (int day : {0, 32}) {
        calc::CalcState s;
        s.dia = static_cast<std::uint8_t>(day);
        s.hextra = TimeValue::FromHMS(1, 0);
        EXPECT_THROW(calc::saveDayIntoArrays(s), std::out_of_range);
        EXPECT_EQ(s.extraH, 1);  // the first category's day parts were already split
        EXPECT_EQ(s.noturnaH, 0);
    }
}

// Fills the per-day extra entries and returns the stored total text after summing.
std::string extraTotal(const std::vector<std::pair<int, int>>& days) {
    calc::CalcState s;
    // The first pair is day 1, as the arrays are indexed by day number, so at most 31 pairs may be
    // given.
    int d = 1;
    for (auto [h, m] : days) {
        s.diasExtraH[d] = h;
        s.diasExtraM[d] = m;
        ++d;
    }
    calc::sumCardTotals(s);
    return calc::cardTotalTexts(s).extra;
}

TEST(SumCardTotals, CarriesWholeHoursOutOfTheMinutes) {
    EXPECT_EQ(extraTotal({{1, 30}, {2, 45}, {0, 50}}), "05:05:00");  // 3 h and 125 min
    EXPECT_EQ(extraTotal({{1, 40}, {0, 50}, {0, 30}}), "03:00:00");  // exactly 120 min
    EXPECT_EQ(extraTotal({{0, 59}}), "00:59:00");
    EXPECT_EQ(extraTotal({{0, 5}}), "00:05:00");
    EXPECT_EQ(extraTotal({}), "00:00:00");
    // 31 × 23 is 713 h and 31 × 59 is 1829 min, or 30 h 29 min, together 743:29.
    std::vector<std::pair<int, int>> many(31, {23, 59});  // the largest possible month
    EXPECT_EQ(extraTotal(many), "743:29:00");
}

TEST(SumCardTotals, EachCategoryHasItsOwnTotal) {
    calc::CalcState s;
    s.diasMenorM[1] = 30;
    // Two half hours make exactly 60 minutes, which must become 1 h and 0 min, not stay as 60.
    s.diasMenorM[2] = 30;  // exactly 60
    for (int d = 1; d <= 19; ++d) {
        s.diasTrabH[d] = 8;
    }
    s.diasTrabM[20] = 40;  // 152 h 40 min
    // Day 31 is the last slot, so a sum that stops one day early would lose these hours.
    s.diasNoturnaH[31] = 7;
    calc::sumCardTotals(s);
    EXPECT_EQ(s.totMenorH, 1);
    EXPECT_EQ(s.totMenorM, 0);
    EXPECT_EQ(s.txtMenorM, "00");
    // Texts are padded to at least two digits, and hours beyond 99 keep all of theirs.
    EXPECT_EQ(s.txtTrabH, "152");
    EXPECT_EQ(s.txtNoturnaH, "07");
    const auto texts = calc::cardTotalTexts(s);
    EXPECT_EQ(texts.menor, "01:00:00");
    EXPECT_EQ(texts.trab, "152:40:00");
    EXPECT_EQ(texts.noturna, "07:00:00");
    EXPECT_EQ(texts.extra, "00:00:00");
}

// A day typed and saved as the calculation page saves it.
void typeDay(calc::CalcState& s, int dia, const char* e1p, const char* s1p, const char* e2p,
             const char* s2p) {
    const auto t = [](const char* text) { return *calc::parseTimeText(text); };
    s.dia = static_cast<std::uint8_t>(dia);
    calc::CalculateDay(s, t("08:00"), t(e1p), t(s1p), t(e2p), t(s2p), [] { return true; });
    calc::saveDayIntoArrays(s);
}

// A stored card's days filed back into the working state, one day typed again, one added and
// one taken out: the state is the one of a card typed afresh with the days it ends with.
TEST(FileStoredDays, AStoredCardCorrectedSumsAsACardTypedAfresh) {
    calc::CalcState stored;
    typeDay(stored, 1, "08:00", "12:00", "13:00", "17:00");
    typeDay(stored, 2, "22:00", "02:00", "03:00", "07:30");
    typeDay(stored, 3, "08:00", "12:00", "13:00", "15:10");
    typeDay(stored, 9, "08:00", "12:00", "13:00", "19:45");

    calc::CalcState corrected;
    // This day belongs to no stored card. fileStoredDays must clear it from both the list and the
    // arrays, or its hours would be added to the totals.
    typeDay(corrected, 4, "08:00", "12:00", "13:00", "17:00");  // another card's, replaced
    calc::fileStoredDays(corrected, stored.savedDays);
    EXPECT_EQ(corrected.savedDays, stored.savedDays);
    // All 31 slots are compared, not just those of the stored days, so the leftover day 4 would be
    // found.
    for (int d = 1; d <= 31; ++d) {
        EXPECT_EQ(corrected.diasTrabH[d], stored.diasTrabH[d]) << d;
        EXPECT_EQ(corrected.diasNoturnaM[d], stored.diasNoturnaM[d]) << d;
        EXPECT_EQ(corrected.diasMenorH[d], stored.diasMenorH[d]) << d;
        EXPECT_EQ(corrected.diasExtraM[d], stored.diasExtraM[d]) << d;
    }
    typeDay(corrected, 3, "08:00", "12:00", "13:00", "18:20");
    // Day 5 is new and has to take its place in day order, because the lists are compared entry by
    // entry below.
    typeDay(corrected, 5, "06:00", "10:00", "10:30", "12:30");
    calc::takeOutDay(corrected, 9);
    calc::takeOutDay(corrected, 30);  // never saved: nothing changes
    calc::sumCardTotals(corrected);

    calc::CalcState afresh;
    typeDay(afresh, 1, "08:00", "12:00", "13:00", "17:00");
    typeDay(afresh, 2, "22:00", "02:00", "03:00", "07:30");
    typeDay(afresh, 3, "08:00", "12:00", "13:00", "18:20");
    typeDay(afresh, 5, "06:00", "10:00", "10:30", "12:30");
    calc::sumCardTotals(afresh);

    // The two states took different routes to days 1, 2, 3 and 5, yet nothing of the old day 3 or
    // of day 9 may remain.
    EXPECT_EQ(corrected.savedDays, afresh.savedDays);
    const auto a = calc::cardTotalTexts(corrected);
    const auto b = calc::cardTotalTexts(afresh);
    EXPECT_EQ(a.trab, b.trab);
    EXPECT_EQ(a.extra, b.extra);
    EXPECT_EQ(a.noturna, b.noturna);
    EXPECT_EQ(a.menor, b.menor);
    // The totals taken from the whole days must match those summed from the arrays, which shows
    // that both records were corrected.
    EXPECT_EQ(calc::totalTextsOfDays(corrected.savedDays).trab, b.trab);
    // Day 30 is a valid day that was merely never saved, while 32 is no day at all and throws.
    EXPECT_THROW(calc::takeOutDay(corrected, 32), std::out_of_range);
}

}  // namespace
