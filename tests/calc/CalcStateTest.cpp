/*
 * Checks which parts of the calculation state each of its two resets clears and which it leaves
 * alone, and the index limits of the per-day arrays. Both reset tests start from a state filled
 * with non-zero values, call one reset, then look at the cleared fields and at the kept ones. A
 * field that is cleared by mistake therefore shows up as clearly as one that is forgotten.
 */
#include <gtest/gtest.h>

#include "calc/CalcState.h"

namespace {

using calc::TimeValue;

// Gives the fields set here non-zero or non-empty values; a field left at its default would pass a
// "was cleared" check without any reset.
calc::CalcState filledState() {
    calc::CalcState s;
    const TimeValue v = TimeValue::FromHMS(1, 2);
    s.dia = 7;
    s.e1p = s.s1p = s.e2p = s.s2p = s.hdiaria = s.periodo1 = s.periodo2 = v;
    s.htrab = s.hnoturna = s.hextra = s.hmenor = s.noturna1p = s.noturna2p = v;
    s.extraH = s.extraM = s.noturnaH = s.noturnaM = s.trabH = s.trabM = s.menorH = s.menorM = 3;
    for (calc::DayArray* a : {&s.diasTrabH, &s.diasTrabM, &s.diasExtraH, &s.diasExtraM,
                              &s.diasNoturnaH, &s.diasNoturnaM, &s.diasMenorH, &s.diasMenorM}) {
        // Each entry holds its own day number, so an untouched array sums to 496 and entry 31
        // reads 31.
        for (int d = 1; d <= 31; ++d) {
            (*a)[d] = d;
        }
    }
    s.totTrabH = s.totTrabM = s.totExtraH = s.totExtraM = 4;
    s.totNoturnaH = s.totNoturnaM = s.totMenorH = s.totMenorM = 4;
    s.txtTrabH = s.txtTrabM = s.txtExtraH = s.txtExtraM = "04";
    s.txtNoturnaH = s.txtNoturnaM = s.txtMenorH = s.txtMenorM = "04";
    return s;
}

TEST(CalcState, ResetDayValuesTouchesOnlyTheDayInputsAndResults) {
    calc::CalcState s = filledState();
    s.ResetDayValues();
    const TimeValue zero, v = TimeValue::FromHMS(1, 2);
    for (TimeValue x : {s.hextra, s.hnoturna, s.htrab, s.e1p, s.s1p, s.e2p, s.s2p}) {
        EXPECT_EQ(x, zero);
    }
    EXPECT_EQ(s.dia, 7);
    // These times belong to the day as well, yet the day reset must keep them at 01:02.
    for (TimeValue x : {s.hmenor, s.hdiaria, s.periodo1, s.periodo2, s.noturna1p, s.noturna2p}) {
        EXPECT_EQ(x, v);
    }
    // One sample from each group the card reset would clear: day parts, day arrays, totals and
    // total texts.
    EXPECT_EQ(s.extraH, 3);
    EXPECT_EQ(s.diasTrabH[31], 31);
    EXPECT_EQ(s.totMenorM, 4);
    EXPECT_EQ(s.txtMenorM, "04");
}

TEST(CalcState, ResetCardTotalsClearsTheCardButNotTheDay) {
    calc::CalcState s = filledState();
    s.ResetCardTotals();
    for (int x : {s.extraH, s.extraM, s.noturnaH, s.noturnaM, s.trabH, s.trabM, s.menorH,
                  s.menorM, s.totTrabH, s.totTrabM, s.totExtraH, s.totExtraM, s.totNoturnaH,
                  s.totNoturnaM, s.totMenorH, s.totMenorM}) {
        EXPECT_EQ(x, 0);
    }
    for (const calc::DayArray* a : {&s.diasTrabH, &s.diasTrabM, &s.diasExtraH, &s.diasExtraM,
                                    &s.diasNoturnaH, &s.diasNoturnaM, &s.diasMenorH,
                                    &s.diasMenorM}) {
        EXPECT_EQ(a->Sum(), 0);
    }
    for (const std::string* t : {&s.txtTrabH, &s.txtTrabM, &s.txtExtraH, &s.txtExtraM,
                                 &s.txtNoturnaH, &s.txtNoturnaM, &s.txtMenorH, &s.txtMenorM}) {
        EXPECT_TRUE(t->empty());
    }
    // The card reset must leave the day being worked on, with its number, inputs and results.
    EXPECT_EQ(s.dia, 7);
    EXPECT_EQ(s.htrab, TimeValue::FromHMS(1, 2));
    EXPECT_EQ(s.e1p, TimeValue::FromHMS(1, 2));
}

TEST(CalcState, DayArrayRefusesDaysOutsideTheMonth) {
    calc::DayArray a;
    EXPECT_THROW(a[0], std::out_of_range);
    EXPECT_THROW(a[32], std::out_of_range);
    EXPECT_THROW(a[-1], std::out_of_range);
    EXPECT_NO_THROW(a[1] = 1);
    EXPECT_NO_THROW(a[31] = 1);
    // Only the two accepted writes count, at the first and last valid day, so a refused index has
    // changed nothing.
    EXPECT_EQ(a.Sum(), 2);
}

}  // namespace
