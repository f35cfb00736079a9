/*
 * Checks the translation between month numbers and Portuguese month names, and the year worked out
 * for a card that states only its month. Each table row is fed to the calc function and compared
 * with an optional that is empty when the text names no month. SCOPED_TRACE puts the row into a
 * failure's message.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "calc/MonthName.h"

namespace {

using namespace std::chrono;

TEST(MonthOfName, EveryNameOfTheMonthBoxGivesItsNumber) {
    for (int m = 1; m <= 12; ++m) {
        SCOPED_TRACE(m);
        EXPECT_EQ(calc::monthOfName(calc::monthName(m)), m);
    }
    EXPECT_EQ(calc::monthName(0), "");
    EXPECT_EQ(calc::monthName(13), "");
}

TEST(MonthOfName, IgnoresCaseAccentsAndBlanksAtTheEnds) {
    struct Case {
        const char* text;
        std::optional<int> month;
    };
    // A part of a name, a longer word or a blank inside gives no month, and neither do bytes that
    // are not valid UTF-8.
    const Case cases[] = {
        {" março ", 3},       {"MARCO", 3},     {"MARÇO", 3},     {"Marco", 3},
        {"\tdezembro\t", 12}, {"fevereiro", 2}, {"Fevéreiro", 2}, {"JANEIRO", 1},
        {"\u00A0Abril", 4},   {"Mar", {}},      {"Mar ço", {}},   {"", {}},
        {"   ", {}},          {"13", {}},       {"Janeiro2", {}}, {"Janeiros", {}},
        {"\xC3", {}},         {"Ma\xFFo", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(calc::monthOfName(c.text), c.month);
    }
}

TEST(CardYear, IsTheYearOfTheLatestMonthOfThatNameNotAfterToday) {
    struct Case {
        const char* month;
        year_month_day today;
        std::optional<int> year;
    };
    // On 5 January 2027 December has not yet come, so it gives 2026, while January has begun and
    // gives 2027.
    const Case cases[] = {
        {"Dezembro", 2027y / January / 5, 2026},   {"Janeiro", 2027y / January / 5, 2027},
        {"Fevereiro", 2027y / January / 31, 2026}, {"Dezembro", 2026y / December / 31, 2026},
        {"Novembro", 2026y / December / 1, 2026},  {" março ", 2026y / March / 1, 2026},
        {"ABRIL", 2026y / March / 31, 2025},       {"Mês 13", 2026y / March / 31, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.month);
        EXPECT_EQ(calc::cardYearOfMonthText(c.month, c.today), c.year);
    }
    EXPECT_EQ(calc::cardYear(12, 2027y / January / 5), 2026);
}

}  // namespace
