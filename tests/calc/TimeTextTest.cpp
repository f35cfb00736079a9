/*
 * Checks how clock text becomes a TimeValue and how a TimeValue is shown again. Typed text has to
 * be hours and minutes, while the parser for constants also takes seconds. Both parsers answer bad
 * text with an empty optional, but constantTime throws instead, so a wrong constant cannot pass
 * unnoticed.
 */
#include <gtest/gtest.h>

#include "calc/TimeText.h"

using calc::TimeValue;

namespace {

// h and m are compared only for rows marked valid; refused rows carry zeros as filler.
struct TextCase {
    const char* text;
    bool valid;
    int h, m;
};

TEST(TimeText, TypedTimesFollowTheMaskRules) {
    const TextCase cases[] = {
        {"08:00", true, 8, 0},
        {"23:59", true, 23, 59},
        {"00:00", true, 0, 0},
        {" 7:30", true, 7, 30},  // blank before the digit
        {"7 :30", true, 7, 30},  // blank after the digit
        {"07: 5", true, 7, 5},
        {"7:30", true, 7, 30},
        {"  :  ", false, 0, 0},  // empty field
        {"12:  ", false, 0, 0},  // half filled
        {"  :30", false, 0, 0},
        {"24:00", false, 0, 0},
        {"12:60", false, 0, 0},
        {"-1:30", false, 0, 0},  // sign in a digit position
        {"+7:30", false, 0, 0},
        {"12:-5", false, 0, 0},
        {"", false, 0, 0},
        {"1230", false, 0, 0},
        {"12:30:00", false, 0, 0},  // seconds only for the constants
        {"123:00", false, 0, 0},
        {"1a:00", false, 0, 0},
        {":", false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("text \"") + c.text + "\"");
        const auto value = calc::parseTimeText(c.text);
        // ASSERT rather than EXPECT, because the next step dereferences the optional; a mismatch
        // ends the test at that row.
        ASSERT_EQ(value.has_value(), c.valid);
        if (c.valid) {
            EXPECT_EQ(*value, TimeValue::FromHMS(c.h, c.m));
        }
    }
}

TEST(TimeText, ConstantsMayCarrySeconds) {
    EXPECT_EQ(calc::parseTimeTextWithSeconds("23:59:59"), TimeValue::FromHMS(23, 59, 59));
    EXPECT_EQ(calc::parseTimeTextWithSeconds("00:00:01"), TimeValue::FromSeconds(1));
    EXPECT_EQ(calc::parseTimeTextWithSeconds("22:00"), TimeValue::FromHMS(22, 0));
    // Seconds stop at 59, and neither a fourth field nor a trailing colon is accepted.
    EXPECT_FALSE(calc::parseTimeTextWithSeconds("00:00:60"));
    EXPECT_FALSE(calc::parseTimeTextWithSeconds("00:00:00:00"));
    EXPECT_FALSE(calc::parseTimeTextWithSeconds("00:00:"));
    EXPECT_THROW(calc::constantTime("24:00"), std::invalid_argument);
}

TEST(TimeText, EndOfDayIsExactlyTwentyFourHours) {
    EXPECT_EQ(calc::endOfDay().Seconds(), 86400);
}

TEST(TimeText, DisplayFormsDropWholeDays) {
    // Seconds are cut off, not rounded: 7:05:59 shows as 07:05. Whole days go too, so 25:30 shows
    // as 01:30 and a total of exactly 24 hours looks the same as zero.
    EXPECT_EQ(calc::formatHHMM(TimeValue::FromHMS(7, 5, 59)), "07:05");
    EXPECT_EQ(calc::formatHHMM(TimeValue::FromHMS(25, 30)), "01:30");
    EXPECT_EQ(calc::formatHHMM(TimeValue::FromHMS(24, 0)), "00:00");
    EXPECT_EQ(calc::formatHHMMSS(TimeValue::FromHMS(7, 59, 59)), "07:59:59");
    EXPECT_EQ(calc::formatHHMMSS(TimeValue::FromHMS(48, 0, 1)), "00:00:01");
    EXPECT_EQ(calc::formatHHMMSS(TimeValue()), "00:00:00");
}

}  // namespace
