// The days a card keeps whole: filed as they are saved, the totals they add up to, and whether
// kept days are those a stored row was finalized from.
#include <gtest/gtest.h>

#include "calc/CardDays.h"
#include "calc/CardSums.h"
#include "calc/DayCalculation.h"
#include "calc/TimeText.h"

namespace {

using calc::CardDays;
using calc::CardRow;
using calc::StoredDay;
using calc::TimeValue;

// The parse result is dereferenced without a check, so each text passed in has to be a time that
// parseTimeText accepts.
TimeValue t(const char* text) {
    return *calc::parseTimeText(text);
}

// A day calculated and saved as the page does it (a short day answered Yes).
void calculateAndSave(calc::CalcState& s, int day, const char* diaria, const char* e1p,
                      const char* s1p, const char* e2p, const char* s2p) {
    // The day number has to be in place before the save, since saveDayIntoArrays files under
    // s.dia. CalculateDay leaves its results in the same state, where the save picks them up.
    s.dia = static_cast<std::uint8_t>(day);
    calc::CalculateDay(s, t(diaria), t(e1p), t(s1p), t(e2p), t(s2p), [] { return true; });
    calc::saveDayIntoArrays(s);
}

TEST(SavedDays, EachSaveKeepsTheDayWholeAndASecondSaveReplacesIt) {
    calc::CalcState s;
    calculateAndSave(s, 5, "08:00", "22:00", "02:00", "03:00", "07:30");  // a night shift
    calculateAndSave(s, 2, "08:00", "08:00", "12:00", "13:00", "15:00");  // a short day
    calculateAndSave(s, 9, "08:00", "08:00", "12:00", "13:00", "17:00");
    // The clock now shows 4 h and 5 h, nine in all, which the checks below expect as 08:00 worked
    // and 01:00 extra.
    calculateAndSave(s, 2, "08:00", "08:00", "12:00", "13:00", "18:00");  // day 2 again

    // Four saves leave three entries, because the second save of day 2 takes the place of the
    // first. They were saved as 5, 2, 9, 2 but stand in day order.
    ASSERT_EQ(s.savedDays.size(), 3u);
    EXPECT_EQ(s.savedDays[0].day, 2);
    EXPECT_EQ(s.savedDays[1].day, 5);
    EXPECT_EQ(s.savedDays[2].day, 9);

    const StoredDay& two = s.savedDays[0];  // the second save only
    EXPECT_EQ(two.diaria, t("08:00"));
    EXPECT_EQ(two.e1p, t("08:00"));
    EXPECT_EQ(two.s2p, t("18:00"));
    EXPECT_EQ(two.trab, t("08:00"));
    EXPECT_EQ(two.extra, t("01:00"));
    // The first save of day 2 ended at 15:00, six hours against a diaria of eight. A short time
    // left over from it would show here.
    EXPECT_EQ(two.menor, TimeValue());

    const StoredDay& five = s.savedDays[1];
    EXPECT_EQ(five.e1p, t("22:00"));
    EXPECT_EQ(five.s1p, t("02:00"));
    // The per-day arrays are indexed by day number and savedDays by position, so entry 1 is
    // compared with slot 5. Both are records of one save and must agree.
    EXPECT_EQ(five.trab, TimeValue::FromHMS(s.diasTrabH[5], s.diasTrabM[5]));
    EXPECT_EQ(five.noturna, TimeValue::FromHMS(s.diasNoturnaH[5], s.diasNoturnaM[5]));
    EXPECT_GT(five.noturna, TimeValue());
    EXPECT_EQ(five.origin, calc::DayOrigin::Typed);

    // The days add up to what finalizing stores.
    calc::sumCardTotals(s);
    // cardTotalTexts reads the totals that sumCardTotals leaves in the state, so the sum has to
    // run first.
    const calc::CardTotalTexts stored = calc::cardTotalTexts(s);
    const calc::CardTotalTexts ofDays = calc::totalTextsOfDays(s.savedDays);
    EXPECT_EQ(ofDays.trab, stored.trab);
    EXPECT_EQ(ofDays.extra, stored.extra);
    EXPECT_EQ(ofDays.noturna, stored.noturna);
    EXPECT_EQ(ofDays.menor, stored.menor);

    s.ResetCardTotals();
    // A reset card has no days and none missing, so the list is empty while the complete flag is
    // true.
    EXPECT_TRUE(s.savedDays.empty());
    EXPECT_TRUE(s.savedDaysComplete);
}

TEST(SavedDays, ADayOutsideTheMonthKeepsNothing) {
    calc::CalcState s;
    s.dia = 32;
    EXPECT_THROW(calc::saveDayIntoArrays(s), std::out_of_range);
    EXPECT_TRUE(s.savedDays.empty());
}

// A card as the page finalizes it: its row and its days.
struct Finalized {
    CardRow row;
    CardDays days;
};

Finalized finalized() {
    calc::CalcState s;
    calculateAndSave(s, 1, "08:00", "22:00", "02:00", "03:00", "07:30");
    calculateAndSave(s, 2, "08:00", "08:00", "12:00", "13:00", "15:00");
    calculateAndSave(s, 3, "08:00", "07:50", "12:00", "13:00", "18:25");
    Finalized f;
    // Day numbers start at 1 and the row's slots at 0, so day 1 goes into slot 0. Worked and short
    // hours enter this row only as totals.
    for (const StoredDay& d : s.savedDays) {
        f.row.H_EXTRA[static_cast<std::size_t>(d.day - 1)] = d.extra;
        f.row.H_NOTURNA[static_cast<std::size_t>(d.day - 1)] = d.noturna;
    }
    calc::sumCardTotals(s);
    const calc::CardTotalTexts totals = calc::cardTotalTexts(s);
    f.row.T_EXTRA = totals.extra;
    f.row.T_HNOTURNA = totals.noturna;
    f.row.T_HDIURNA = totals.trab;
    f.row.H_MENOR = totals.menor;
    f.days.days = s.savedDays;
    return f;
}

TEST(DaysAgreeWithRow, OnlyTheDaysTheRowWasFinalizedFrom) {
    ASSERT_TRUE(calc::daysAgreeWithRow(finalized().days, finalized().row));
    // The row keeps its extra hours with their seconds; the days to the minute.
    {
        Finalized f = finalized();
        // Slot 2 is day 3. Thirty seconds more stay within the same minute, so the comparison must
        // still hold.
        f.row.H_EXTRA[2] = *f.row.H_EXTRA[2] + TimeValue::FromSeconds(30);
        EXPECT_TRUE(calc::daysAgreeWithRow(f.days, f.row));
    }
    // Each case starts from a pair that agrees and spoils one thing, so a refusal can only come
    // from that change. This row is given no worked hours by day, so the last case has to be
    // caught by comparing the sum of the days with T_HDIURNA.
    const struct {
        const char* name;
        void (*change)(Finalized&);
    } cases[] = {
        {"a day the row lacks",
         [](Finalized& f) { f.row.H_EXTRA[1].reset(), f.row.H_NOTURNA[1].reset(); }},
        {"a day the days lack", [](Finalized& f) { f.days.days.pop_back(); }},
        {"other extra hours", [](Finalized& f) { f.row.H_EXTRA[0] = TimeValue::FromHMS(3, 0); }},
        {"other night hours", [](Finalized& f) { f.days.days[0].noturna = TimeValue(); }},
        {"another worked total", [](Finalized& f) { f.row.T_HDIURNA = "99:00:00"; }},
        {"no short total", [](Finalized& f) { f.row.H_MENOR.reset(); }},
        {"other worked hours",
         [](Finalized& f) { f.days.days[1].trab = TimeValue::FromHMS(1, 0); }},
    };
    for (const auto& c : cases) {
        Finalized f = finalized();
        c.change(f);
        EXPECT_FALSE(calc::daysAgreeWithRow(f.days, f.row)) << c.name;
    }
    // A card finalized with no day saved keeps no day, and its zero totals agree.
    CardRow empty;
    empty.T_EXTRA = empty.T_HNOTURNA = empty.T_HDIURNA = empty.H_MENOR = "00:00:00";
    EXPECT_TRUE(calc::daysAgreeWithRow(CardDays{}, empty));
}

TEST(CardDaysProblem, RefusesWhatTheTablesCannotKeep) {
    EXPECT_EQ(calc::cardDaysProblem(finalized().days), "");
    // The starting days 1, 2, 3 are accepted above. Changing the second to 1 gives 1, 1, 3, and
    // the swap gives 2, 1, 3; both break the strictly rising order. The CPF with a dot is 11
    // characters long, so a check of length alone would let it through.
    const struct {
        const char* name;
        void (*change)(CardDays&);
    } cases[] = {
        {"a day twice", [](CardDays& d) { d.days[1].day = 1; }},
        {"out of order", [](CardDays& d) { std::swap(d.days[0], d.days[1]); }},
        {"day 32", [](CardDays& d) { d.days[2].day = 32; }},
        {"a time past midnight", [](CardDays& d) { d.days[0].e1p = TimeValue::FromHMS(24, 0); }},
        {"a year 0", [](CardDays& d) { d.year = 0; }},
        {"a CPF of 10 digits", [](CardDays& d) { d.cpfPis = "1234567890"; }},
        {"a CPF with a dot", [](CardDays& d) { d.cpfPis = "123.4567890"; }},
        {"NSRs on a typed day", [](CardDays& d) { d.days[0].nsrs = {1}; }},
        {"too many NSRs",
         [](CardDays& d) {
             // The origin has to be Clock here, or the case would be refused for having NSRs on a
             // typed day. Seven numbers of nine digits with six commas make 69 characters of text.
             d.days[0].origin = calc::DayOrigin::Clock;
             d.days[0].nsrs.assign(7, 123456789);
         }},
    };
    for (const auto& c : cases) {
        CardDays days = finalized().days;
        c.change(days);
        EXPECT_NE(calc::cardDaysProblem(days), "") << c.name;
    }
}

TEST(NsrText, ComesBackAsWritten) {
    EXPECT_EQ(calc::nsrText({17, 18, 123456789}), "17,18,123456789");
    EXPECT_EQ(calc::nsrsOfText("17,18,123456789"), (std::vector<std::int64_t>{17, 18, 123456789}));
    // An empty text is a valid, empty list. It must stay distinct from the failed result that the
    // broken texts below give.
    EXPECT_EQ(calc::nsrsOfText(""), std::vector<std::int64_t>{});
    // Refused are an empty item at the start, in the middle or at the end, a space inside a
    // number, letters, and a minus sign.
    for (const char* bad : {"17,", ",17", "1 7", "x", "17,,18", "-1"}) {
        EXPECT_FALSE(calc::nsrsOfText(bad)) << bad;
    }
}

}  // namespace
