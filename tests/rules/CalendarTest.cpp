/*
 * Checks the holiday calendar, from the computation of Easter to the entry of an office's own
 * dates. A Calendar is built from Options, which say what movable days are kept, and from a list
 * of OfficeHoliday; it is then asked about single dates or for the list of a whole year. Expected
 * dates are written out as literals, so the tests don't repeat the arithmetic they check. The last
 * test covers readOfficeHoliday, which turns typed text into the OfficeHoliday values such a list
 * holds. The tests share no state.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "rules/Calendar.h"

namespace {

using namespace std::chrono;
using rules::Calendar;
using rules::MovableDay;
using rules::OfficeHoliday;
using rules::Options;

// Goes through movableDays() instead of naming the fields, so a day added to that table is
// switched on here without an edit.
Options keepingAll() {
    Options o;
    for (const auto& m : rules::movableDays()) {
        o.SetKeeps(m.day, true);
    }
    return o;
}

// Counted from Easter, the days lie at -48, -47, -46, -2 and +60. For 20 April 2025 that gives 3,
// 4 and 5 March, 18 April and 19 June.
TEST(Easter, TheComputusAndTheDaysTakenFromIt) {
    struct Case {
        int year;
        year_month_day easter, carnivalMonday, carnivalTuesday, ashes, goodFriday, corpus;
    };
    const Case cases[] = {
        {2025, 2025y / April / 20, 2025y / March / 3, 2025y / March / 4, 2025y / March / 5,
         2025y / April / 18, 2025y / June / 19},
        {2026, 2026y / April / 5, 2026y / February / 16, 2026y / February / 17,
         2026y / February / 18, 2026y / April / 3, 2026y / June / 4},
        {2027, 2027y / March / 28, 2027y / February / 8, 2027y / February / 9,
         2027y / February / 10, 2027y / March / 26, 2027y / May / 27},
        // A leap year: Carnival Tuesday on 29 February.
        {2028, 2028y / April / 16, 2028y / February / 28, 2028y / February / 29, 2028y / March / 1,
         2028y / April / 14, 2028y / June / 15},
    };
    // HolidayName joins the names of holidays that share a date, so the exact comparisons below
    // need years in which these days miss the fixed holidays.
    const Calendar all(keepingAll());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.year);
        EXPECT_EQ(rules::easterSunday(c.year), c.easter);
        EXPECT_EQ(all.HolidayName(c.carnivalMonday), "Carnaval");
        EXPECT_EQ(all.HolidayName(c.carnivalTuesday), "Carnaval");
        EXPECT_EQ(all.HolidayName(c.ashes), "Quarta-feira de Cinzas");
        EXPECT_EQ(all.HolidayName(c.goodFriday), "Sexta-feira Santa");
        EXPECT_EQ(all.HolidayName(c.corpus), "Corpus Christi");
        // These three look at the table and not at the calendar: a mistyped date would land on
        // another weekday.
        EXPECT_EQ(weekday{sys_days{c.goodFriday}}, Friday);
        EXPECT_EQ(weekday{sys_days{c.carnivalTuesday}}, Tuesday);
        EXPECT_EQ(weekday{sys_days{c.corpus}}, Thursday);

        // By default only Good Friday of the movable days is a holiday.
        const Calendar byDefault;
        EXPECT_TRUE(byDefault.IsHoliday(c.goodFriday));
        EXPECT_FALSE(byDefault.IsHoliday(c.carnivalMonday));
        EXPECT_FALSE(byDefault.IsHoliday(c.carnivalTuesday));
        EXPECT_FALSE(byDefault.IsHoliday(c.ashes));
        EXPECT_FALSE(byDefault.IsHoliday(c.corpus));
    }
    // Dates from farther away: the earliest and latest Easter of the century, a year 2000.
    EXPECT_EQ(rules::easterSunday(2008), 2008y / March / 23);
    // 25 April is the last date a Gregorian Easter can take, so this is the upper limit of the
    // computus.
    EXPECT_EQ(rules::easterSunday(2038), 2038y / April / 25);
    EXPECT_EQ(rules::easterSunday(2000), 2000y / April / 23);
}

TEST(Calendar, TheNationalHolidaysOfAYearWithTheirNames) {
    // With Good Friday off no movable day is left, and the year's list holds just the nine fixed
    // dates.
    Options noGoodFriday;
    noGoodFriday.goodFriday = false;
    const Calendar calendar(noGoodFriday);
    // Kept in date order, because HolidaysOf is compared with it index by index.
    const std::vector<std::pair<year_month_day, std::string>> expected = {
        {2025y / January / 1, "Confraternização Universal"},
        {2025y / April / 21, "Tiradentes"},
        {2025y / May / 1, "Dia do Trabalho"},
        {2025y / September / 7, "Independência do Brasil"},
        {2025y / October / 12, "Nossa Senhora Aparecida"},
        {2025y / November / 2, "Finados"},
        {2025y / November / 15, "Proclamação da República"},
        {2025y / November / 20, "Dia Nacional de Zumbi e da Consciência Negra"},
        {2025y / December / 25, "Natal"},
    };
    const auto holidays = calendar.HolidaysOf(2025);
    // Stops the test on a wrong count, since the loop would otherwise read past the end of the
    // shorter list.
    ASSERT_EQ(holidays.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].second);
        EXPECT_EQ(holidays[i].date, expected[i].first);
        EXPECT_EQ(holidays[i].name, expected[i].second);
        EXPECT_EQ(holidays[i].kind, rules::HolidayKind::National);
    }
    // 20 November is a national holiday from 2024 on.
    EXPECT_EQ(calendar.HolidaysOf(2023).size(), expected.size() - 1);
    // The year before and the first year of the holiday, so both sides of the limit are fixed.
    EXPECT_FALSE(calendar.IsHoliday(2023y / November / 20));
    EXPECT_TRUE(calendar.IsHoliday(2024y / November / 20));

    // IsHoliday looks at named dates only, while IsRestDay also takes in Sundays. Saturday is not
    // a rest day, which makes it a working day when payroll counts the month.
    EXPECT_FALSE(calendar.IsHoliday(2025y / November / 21));
    EXPECT_TRUE(calendar.IsRestDay(2025y / November / 23));   // a Sunday
    EXPECT_TRUE(calendar.IsRestDay(2025y / November / 2));    // Finados on a Sunday
    EXPECT_FALSE(calendar.IsRestDay(2025y / November / 22));  // a Saturday

    // Good Friday, kept by default, lies in date order between the fixed ones.
    const auto withGoodFriday = Calendar().HolidaysOf(2026);
    ASSERT_EQ(withGoodFriday.size(), expected.size() + 1);
    // Index 1 because 3 April falls after 1 January and before Tiradentes on 21 April.
    EXPECT_EQ(withGoodFriday[1].date, 2026y / April / 3);
    EXPECT_EQ(withGoodFriday[1].kind, rules::HolidayKind::Movable);
}

TEST(Calendar, TheOfficesOwnDates) {
    // An entry without a year comes back yearly; one with a year counts in that year alone. 29/2
    // without a year exists in leap years only and does not move to 1 March in the others.
    const std::vector<OfficeHoliday> office = {
        {20, 1, std::nullopt, "São Sebastião"},
        {29, 2, std::nullopt, "Dia bissexto"},
        {9, 7, 2026, "Revolução Constitucionalista"},
        {25, 12, 2026, "Natal da firma"},
    };
    const Calendar calendar(Options(), office);
    EXPECT_EQ(calendar.HolidayName(2025y / January / 20), "São Sebastião");
    EXPECT_EQ(calendar.HolidayName(2031y / January / 20), "São Sebastião");
    EXPECT_TRUE(calendar.IsHoliday(2028y / February / 29));
    EXPECT_FALSE(calendar.IsHoliday(2027y / March / 1));
    EXPECT_EQ(calendar.HolidaysOf(2027).size(), 11u);  // 9 + Good Friday + 20/01
    EXPECT_TRUE(calendar.IsHoliday(2026y / July / 9));
    EXPECT_FALSE(calendar.IsHoliday(2027y / July / 9));
    // The national holiday and the office's entry share this date: both names are kept, the
    // national one first.
    EXPECT_EQ(calendar.HolidayName(2026y / December / 25), "Natal / Natal da firma");
    EXPECT_EQ(calendar.HolidaysOf(2026)[0].kind, rules::HolidayKind::National);
    // 20 January comes right after 1 January and before Good Friday on 3 April, so office dates
    // are sorted in with the rest.
    EXPECT_EQ(calendar.HolidaysOf(2026)[1].kind, rules::HolidayKind::Office);
}

TEST(WeekdayName, InPortuguese) {
    EXPECT_EQ(rules::weekdayName(Sunday), "Domingo");
    EXPECT_EQ(rules::weekdayName(Tuesday), "Terça-feira");
    EXPECT_EQ(rules::weekdayName(Saturday), "Sábado");
}

TEST(OfficeHolidayEntry, BadDatesAndDuplicatesAreRefusedWithASentence) {
    // The list new entries are compared with: one yearly date and one for a single year, as the
    // two clash by different rules.
    const std::vector<OfficeHoliday> listed = {
        {20, 1, std::nullopt, "São Sebastião"},
        {9, 7, 2026, "Revolução Constitucionalista"},
    };
    struct Case {
        const char* date;
        const char* description;
        const char* problem;  // empty: accepted
    };
    // A yearly entry blocks the same day in a given year (20/1/2027), but a one-year entry does
    // not block the yearly one: 09/07 is accepted beside 09/07/2026. Messages show the date as it
    // was read, padded to two digits, so 0/05 comes back as 00/05.
    const Case cases[] = {
        {"31/04", "Feriado", "A data 31/04 não existe."},
        {"29/02/2027", "Feriado", "A data 29/02/2027 não existe."},
        {"0/05", "Feriado", "A data 00/05 não existe."},
        {"15/13", "Feriado", "A data 15/13 não existe."},
        {"10/10/1850", "Feriado", "O ano da data deve estar entre 1900 e 2999."},
        {"20/01", "Outro", "O feriado de 20/01 já está na lista."},
        {"20/1/2027", "Outro", "O dia 20/01 já está na lista como feriado de todos os anos."},
        {"09/07/2026", "Outro", "O feriado de 09/07/2026 já está na lista."},
        {"25/12", "Natal", "O dia 25/12 já é feriado nacional (Natal)."},
        {"20/11/2025", "Consciência",
         "O dia 20/11 já é feriado nacional (Dia Nacional de Zumbi e da Consciência Negra)."},
        {"12/10", "Padroeira", "O dia 12/10 já é feriado nacional (Nossa Senhora Aparecida)."},
        {"24/06", "   ", "Digite a descrição do feriado."},
        {"", "São João",
         "Digite a data como dd/mm (feriado de todos os anos) ou dd/mm/aaaa (só "
         "naquele ano)."},
        {"24-06", "São João",
         "Digite a data como dd/mm (feriado de todos os anos) ou dd/mm/aaaa "
         "(só naquele ano)."},
        {"24/06/26", "São João",
         "Digite a data como dd/mm (feriado de todos os anos) ou "
         "dd/mm/aaaa (só naquele ano)."},
        {"+4/06", "São João",
         "Digite a data como dd/mm (feriado de todos os anos) ou "
         "dd/mm/aaaa (só naquele ano)."},
        {"1/2/3/4", "São João",
         "Digite a data como dd/mm (feriado de todos os anos) ou "
         "dd/mm/aaaa (só naquele ano)."},
        // Accepted.
        {"29/02", "Dia bissexto", ""},
        {"29/02/2028", "Dia bissexto", ""},
        {" 24/6 ", " São João ", ""},
        {"09/07", "Revolução Constitucionalista", ""},
        {"20/11", "Consciência Negra", ""},  // national only from 2024, so kept for older cards
        {"20/11/2023", "Consciência Negra", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date);
        // The list stays the same throughout; an accepted entry is returned and not added, so the
        // cases don't affect one another.
        const auto entry = rules::readOfficeHoliday(c.date, c.description, listed);
        EXPECT_EQ(entry.problem, c.problem);
        // A refusal brings no holiday, an acceptance always does: callers can test either member.
        EXPECT_EQ(entry.holiday.has_value(), std::string_view(c.problem).empty());
    }
    const auto sj = rules::readOfficeHoliday(" 24/6 ", " São João ", listed);
    ASSERT_TRUE(sj.holiday);
    // The parentheses are needed, or the macro would split the braces at their commas.
    EXPECT_EQ(*sj.holiday, (OfficeHoliday{24, 6, std::nullopt, "São João"}));
    EXPECT_EQ(rules::officeDateText(*sj.holiday), "24/06");
    EXPECT_EQ(rules::officeDateText({9, 7, 2026, ""}), "09/07/2026");
}

}  // namespace
