/*
 * Runs typed days through the real day calculation and then through computePayroll, and compares
 * the resulting figures with worked ones. The helpers turn typed times into a stored card; a table
 * of cases joins a card with options, schedule, month and office dates, and one parameterised test
 * goes through it. The same table is used again with the options off, where payroll must repeat
 * the day calculation exactly. The remaining tests cover what a row of seven figures can't show:
 * calendar facts, notes, remarks, cards without a year or without days, and the rounding and text
 * helpers.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "calc/CardSums.h"
#include "calc/DayCalculation.h"
#include "calc/TimeText.h"
#include "rules/Payroll.h"

namespace {

using namespace std::chrono;
using calc::TimeValue;
using rules::Options;
using rules::Schedule;

TimeValue t(const char* text) {
    return calc::constantTime(text);
}

// A day as the operator types it: day, daily hours and the four times.
struct Typed {
    int day;
    const char* diaria;
    // The times form two periods, begin and end. An end earlier than its begin lies on the next
    // day, as in 22:00 to 05:00; 00:00 twice means the period was not worked, and four times 00:00
    // is an absence.
    const char* e1p;
    const char* s1p;
    const char* e2p;
    const char* s2p;
};

// The day as "&Salvar Calculos" keeps it: the day calculation's results, split into hours and
// minutes (a short day answered Yes).
calc::StoredDay stored(const Typed& typed) {
    // A fresh state for each day, so nothing of one day can leak into the next.
    calc::CalcState s;
    s.dia = static_cast<std::uint8_t>(typed.day);
    // The callback answers the question about a short day. A No would be another path, which these
    // tests don't take.
    calc::CalculateDay(s, t(typed.diaria), t(typed.e1p), t(typed.s1p), t(typed.e2p), t(typed.s2p),
                       [] { return true; });
    // Must follow CalculateDay, as it works on the results left in the state.
    calc::saveDayIntoArrays(s);
    calc::StoredDay d;
    d.day = typed.day;
    // Daily hours and times are taken from the state and not from the typed text, so the card
    // holds what the calculation kept.
    d.diaria = s.hdiaria;
    d.e1p = s.e1p;
    d.s1p = s.s1p;
    d.e2p = s.e2p;
    d.s2p = s.s2p;
    // Put together again from whole hours and minutes, so the stored figures have no seconds.
    d.trab = TimeValue::FromHMS(s.trabH, s.trabM);
    d.noturna = TimeValue::FromHMS(s.noturnaH, s.noturnaM);
    d.extra = TimeValue::FromHMS(s.extraH, s.extraM);
    d.menor = TimeValue::FromHMS(s.menorH, s.menorM);
    return d;
}

// An absent year is passed on as it is and leaves the card without a calendar. The days keep the
// order given, and the tests rely on computePayroll returning them in that order.
calc::CardDays card(std::optional<int> year, const std::vector<Typed>& days) {
    calc::CardDays c;
    c.year = year;
    for (const Typed& d : days) {
        c.days.push_back(stored(d));
    }
    return c;
}

// Lasts eight hours, 4 and 4. Tolerance compares mark by mark only when this length equals the
// day's daily hours. It must stay above kCases, which copies it while the file's constants are
// initialised from top to bottom.
const Schedule kSchedule = {t("08:00"), t("12:00"), t("13:00"), t("17:00")};

// The summary's figures, as "hh:mm".
struct Figures {
    // Hours within the daily hours that are not paid at 100%. Under that option a Sunday of eight
    // hours gives 00:00 here and 08:00 in hours100.
    const char* ordinary;
    // Overtime counts as the last hours worked. Saturday 1 November, 14:00 to 02:00, is 12 hours
    // for 8: the extra ones run from 22:00, two of them on Saturday at 50% and two on Sunday at
    // 100%.
    const char* extra50;
    // Goes by the date on which an hour falls, not by the day the shift began. From 22:00 on
    // Saturday to 05:00, two hours stay ordinary and five go here.
    const char* hours100;
    // Counted beside the other columns, not on top of them: the same shift has 07:00 of night
    // hours, made up of those same two and five.
    const char* night;
    // Night hours divided by 52.5 minutes instead of 60, rounded to the minute: 04:00 is 240 /
    // 52.5 = 4.571 hours, or 04:34.
    const char* nightReduced;
    // Under the 100% option a Sunday or holiday owes nothing, whether worked in part or missed. A
    // missed weekday of 08:00 stays 08:00 short.
    const char* shortHours;
    // Overtime at 50% divided by the working days and multiplied by the rest days. In November
    // 2025, 12:30 is 750 minutes: 750 / 23 x 7 = 228.3, or 03:48. One office holiday more makes it
    // 750 / 22 x 8 = 272.7, or 04:33.
    const char* dsr;
};

// Uses EXPECT throughout, so one run shows every column that differs.
void expectFigures(const rules::PayrollTotals& got, const Figures& want) {
    EXPECT_EQ(rules::hoursText(got.ordinary), want.ordinary);
    EXPECT_EQ(rules::hoursText(got.extra50), want.extra50);
    EXPECT_EQ(rules::hoursText(got.hours100), want.hours100);
    EXPECT_EQ(rules::hoursText(got.night), want.night);
    EXPECT_EQ(rules::hoursText(got.nightReduced), want.nightReduced);
    EXPECT_EQ(rules::hoursText(got.shortHours), want.shortHours);
    EXPECT_EQ(rules::hoursText(got.dsr), want.dsr);
}

// One input card under one set of options and its expected summary. The card is of
// November 2025 unless the case says otherwise: Saturday 1, Sunday 2 (Finados), Monday 3,
// Saturday 8 and 15 (Proclamação da República), Sunday 16, Thursday 20 (Consciência Negra).
struct Case {
    // Cases are filled in by position. The members from schedule on have defaults and may be left
    // out, but a case that sets the year must still write std::nullopt for the schedule. A new
    // member belongs at the end with a default, or the rows shift.
    const char* name;
    Options options;
    std::vector<Typed> days;
    Figures expected;
    // With a schedule, a day counts as on time if no mark is more than 5 minutes off and the sum
    // is at most 10. 07:57 12:02 13:00 17:03 gives 3 + 2 + 0 + 3 = 8, so no overtime. 07:56 12:03
    // 12:58 17:04 gives 13, and then the whole 00:13 counts, not just the 3 minutes above the
    // limit.
    std::optional<Schedule> schedule = std::nullopt;
    // Without a year the dates are unknown, so no hour goes to 100% and there is no DSR.
    std::optional<int> year = 2025;
    int month = 11;
    // An entry acts in two places: its hours go to 100%, and the DSR reflex counts one rest day
    // more and one working day less.
    std::vector<rules::OfficeHoliday> office = {};
};

// Designated initialisers leave the other fields at their defaults, so Good Friday is still kept
// in these sets.
const Options k100{.sundaysAndHolidaysAt100 = true};
const Options kDsr{.dsrReflex = true};
// Without a schedule, or with one of another length, the day's total is held against the daily
// hours with the limit of 10 minutes. 8:07 for 8:00 gives nothing, 8:13 gives the whole 00:13, and
// 7:49 is 00:11 short.
const Options kTolerance{.tolerance = true};
// The extension adds the hours after 05:00 only when the night from 22:00 was worked whole. 22:00
// to 07:00 is 7 + 2 = 09:00, reduced to 10:17; from 23:00 it stays at 06:00. A break of one hour
// inside the window still counts as whole, one of three hours does not.
const Options kNight{.nightExtension = true, .reducedNightHour = true};

const std::vector<Typed> kWeekOfOvertime = {
    // Monday 3 to Friday 7 November 2025, 02:30 of overtime each: 12:30.
    {3, "08:00", "08:00", "12:00", "13:00", "19:30"},
    {4, "08:00", "08:00", "12:00", "13:00", "19:30"},
    {5, "08:00", "08:00", "12:00", "13:00", "19:30"},
    {6, "08:00", "08:00", "12:00", "13:00", "19:30"},
    {7, "08:00", "08:00", "12:00", "13:00", "19:30"},
};

// Takes the vector by value, so the shared week stays as it is. The new day goes in front because
// the one added is the 1st and cards list their days by date.
std::vector<Typed> plus(std::vector<Typed> days, const Typed& more) {
    days.insert(days.begin(), more);
    return days;
}

// Grouped by option: 100%, DSR reflex, tolerance, night hours. Limits come in pairs on either
// side, such as 10 and 11 minutes short or a night begun at 22:00 and at 23:00; keep both halves
// when changing one. OptionsOffGiveTheCardsOwnFigures also goes through these rows, so a new card
// must hold there as well.
const Case kCases[] = {
    // Sundays and holidays at 100%, by the calendar date of each hour.
    {"Finados on a Sunday",
     k100,
     {{2, "08:00", "08:00", "12:00", "13:00", "17:00"}},
     {"00:00", "00:00", "08:00", "00:00", "00:00", "00:00", "00:00"}},
    {"a weekday stays as it is",
     k100,
     {{3, "08:00", "08:00", "12:00", "13:00", "17:00"}},
     {"08:00", "00:00", "00:00", "00:00", "00:00", "00:00", "00:00"}},
    {"Saturday night shift: the hours after midnight are Sunday's",
     k100,
     {{8, "07:00", "22:00", "05:00", "00:00", "00:00"}},
     {"02:00", "00:00", "05:00", "07:00", "08:00", "00:00", "00:00"}},
    {"Saturday overtime past midnight: the last hours are the extra ones",
     k100,
     {{1, "08:00", "14:00", "02:00", "00:00", "00:00"}},
     {"08:00", "02:00", "02:00", "04:00", "04:34", "00:00", "00:00"}},
    {"Friday night into the Proclamação da República",
     k100,
     {{14, "08:00", "22:00", "06:00", "00:00", "00:00"}},
     {"02:00", "00:00", "06:00", "07:00", "08:00", "00:00", "00:00"}},
    {"Consciência Negra on a Thursday",
     k100,
     {{20, "08:00", "08:00", "12:00", "13:00", "17:00"}},
     {"00:00", "00:00", "08:00", "00:00", "00:00", "00:00", "00:00"}},
    {"Sunday evening into Monday",
     k100,
     {{16, "08:00", "20:00", "04:00", "00:00", "00:00"}},
     {"04:00", "00:00", "04:00", "06:00", "06:51", "00:00", "00:00"}},
    {"a short Sunday owes no hours",
     k100,
     {{23, "08:00", "08:00", "12:00", "00:00", "00:00"}},
     {"00:00", "00:00", "04:00", "00:00", "00:00", "00:00", "00:00"}},
    {"an absence on a Sunday owes no hours",
     k100,
     {{30, "08:00", "00:00", "00:00", "00:00", "00:00"}},
     {"00:00", "00:00", "00:00", "00:00", "00:00", "00:00", "00:00"}},
    {"an absence on a weekday keeps its short hours",
     k100,
     {{4, "08:00", "00:00", "00:00", "00:00", "00:00"}},
     {"00:00", "00:00", "00:00", "00:00", "00:00", "08:00", "00:00"}},
    {"20 November 2023 was no national holiday",
     k100,
     {{20, "08:00", "08:00", "12:00", "13:00", "17:00"}},
     {"08:00", "00:00", "00:00", "00:00", "00:00", "00:00", "00:00"},
     std::nullopt,
     2023},
    {"Good Friday, 3 April 2026, kept by default",
     k100,
     {{3, "08:00", "08:00", "12:00", "13:00", "17:00"}},
     {"00:00", "00:00", "08:00", "00:00", "00:00", "00:00", "00:00"},
     std::nullopt,
     2026,
     4},
    {"Good Friday, 26 March 2027, when the office does not keep it",
     Options{.sundaysAndHolidaysAt100 = true, .goodFriday = false},
     {{26, "08:00", "08:00", "12:00", "13:00", "17:00"}},
     {"08:00", "00:00", "00:00", "00:00", "00:00", "00:00", "00:00"},
     std::nullopt,
     2027,
     3},
    {"Carnival Tuesday 29 February 2028, an optional day off by default",
     k100,
     {{29, "08:00", "08:00", "12:00", "13:00", "17:00"}},
     {"08:00", "00:00", "00:00", "00:00", "00:00", "00:00", "00:00"},
     std::nullopt,
     2028,
     2},
    {"Carnival Tuesday 29 February 2028 when the office keeps it",
     Options{.sundaysAndHolidaysAt100 = true, .carnivalTuesday = true},
     {{29, "08:00", "08:00", "12:00", "13:00", "17:00"}},
     {"00:00", "00:00", "08:00", "00:00", "00:00", "00:00", "00:00"},
     std::nullopt,
     2028,
     2},
    {"an office's own date",
     k100,
     {{21, "08:00", "08:00", "12:00", "13:00", "17:00"}},
     {"00:00", "00:00", "08:00", "00:00", "00:00", "00:00", "00:00"},
     std::nullopt,
     2025,
     11,
     {{21, 11, 2025, "Aniversário da cidade"}}},
    {"New Year's Eve night: the hours of 1 January 2026 are the holiday's",
     k100,
     {{31, "08:00", "22:00", "06:00", "00:00", "00:00"}},
     {"02:00", "00:00", "06:00", "07:00", "08:00", "00:00", "00:00"},
     std::nullopt,
     2025,
     12},
    {"no year: no Sundays, no holidays",
     k100,
     {{2, "08:00", "08:00", "12:00", "13:00", "17:00"}},
     {"08:00", "00:00", "00:00", "00:00", "00:00", "00:00", "00:00"},
     std::nullopt,
     std::nullopt},

    // The DSR reflex: November 2025 has 23 working days and 7 Sundays and holidays.
    {"November 2025: 12:30 of overtime gives 03:48",
     kDsr,
     kWeekOfOvertime,
     {"40:00", "12:30", "00:00", "00:00", "00:00", "00:00", "03:48"}},
    {"an office's holiday is one rest day more, one working day less",
     kDsr,
     kWeekOfOvertime,
     {"40:00", "12:30", "00:00", "00:00", "00:00", "00:00", "04:33"},
     std::nullopt,
     2025,
     11,
     {{21, 11, std::nullopt, "Aniversário da cidade"}}},
    {"only the overtime at 50% is reflected",
     Options{.sundaysAndHolidaysAt100 = true, .dsrReflex = true},
     plus(kWeekOfOvertime, {1, "08:00", "14:00", "02:00", "00:00", "00:00"}),
     {"48:00", "14:30", "02:00", "04:00", "04:34", "00:00", "04:25"}},
    {"no year: no DSR",
     kDsr,
     kWeekOfOvertime,
     {"40:00", "12:30", "00:00", "00:00", "00:00", "00:00", "00:00"},
     std::nullopt,
     std::nullopt},

    // Tolerance, against the schedule 08:00-12:00 / 13:00-17:00.
    {"07:57 12:02 13:00 17:03: 8 minutes, no overtime",
     kTolerance,
     {{3, "08:00", "07:57", "12:02", "13:00", "17:03"}},
     {"08:00", "00:00", "00:00", "00:00", "00:00", "00:00", "00:00"},
     kSchedule},
    {"07:56 12:03 12:58 17:04: 13 minutes in the day",
     kTolerance,
     {{3, "08:00", "07:56", "12:03", "12:58", "17:04"}},
     {"08:00", "00:13", "00:00", "00:00", "00:00", "00:00", "00:00"},
     kSchedule},
    {"07:52 12:00 13:00 17:00: 8 minutes at one mark",
     kTolerance,
     {{3, "08:00", "07:52", "12:00", "13:00", "17:00"}},
     {"08:00", "00:08", "00:00", "00:00", "00:00", "00:00", "00:00"},
     kSchedule},
    {"08:04 12:00 13:00 16:57: no short hours",
     kTolerance,
     {{3, "08:00", "08:04", "12:00", "13:00", "16:57"}},
     {"08:00", "00:00", "00:00", "00:00", "00:00", "00:00", "00:00"},
     kSchedule},
    {"07:55 12:00 13:00 17:05: 5 minutes at two marks, 10 in the day",
     kTolerance,
     {{3, "08:00", "07:55", "12:00", "13:00", "17:05"}},
     {"08:00", "00:00", "00:00", "00:00", "00:00", "00:00", "00:00"},
     kSchedule},
    {"07:54 12:00 13:00 17:04: 6 minutes at one mark",
     kTolerance,
     {{3, "08:00", "07:54", "12:00", "13:00", "17:04"}},
     {"08:00", "00:10", "00:00", "00:00", "00:00", "00:00", "00:00"},
     kSchedule},
    {"a schedule that does not last the daily hours: the daily hours' rule",
     kTolerance,
     {{3, "07:00", "07:57", "12:02", "13:00", "17:03"}},
     {"07:00", "01:08", "00:00", "00:00", "00:00", "00:00", "00:00"},
     kSchedule},
    // Tolerance without a schedule: against the daily hours.
    {"8:07 for 8:00 is no overtime",
     kTolerance,
     {{3, "08:00", "08:00", "12:00", "13:00", "17:07"}},
     {"08:00", "00:00", "00:00", "00:00", "00:00", "00:00", "00:00"}},
    {"8:13 for 8:00 is 00:13",
     kTolerance,
     {{3, "08:00", "08:00", "12:00", "13:00", "17:13"}},
     {"08:00", "00:13", "00:00", "00:00", "00:00", "00:00", "00:00"}},
    {"7:50 for 8:00 is not short",
     kTolerance,
     {{3, "08:00", "08:00", "12:00", "13:00", "16:50"}},
     {"08:00", "00:00", "00:00", "00:00", "00:00", "00:00", "00:00"}},
    {"7:49 for 8:00 is 00:11 short",
     kTolerance,
     {{3, "08:00", "08:00", "12:00", "13:00", "16:49"}},
     {"07:49", "00:00", "00:00", "00:00", "00:00", "00:11", "00:00"}},

    // The night extension, with the reduced night hour beside it.
    {"22:00-07:00: 09:00 of night hours",
     kNight,
     {{3, "08:00", "22:00", "07:00", "00:00", "00:00"}},
     {"08:00", "01:00", "00:00", "09:00", "10:17", "00:00", "00:00"}},
    {"22:00-07:00 without the extension: 07:00",
     Options{.reducedNightHour = true},
     {{3, "08:00", "22:00", "07:00", "00:00", "00:00"}},
     {"08:00", "01:00", "00:00", "07:00", "08:00", "00:00", "00:00"}},
    {"a break inside the night window",
     kNight,
     {{3, "08:00", "22:00", "02:00", "03:00", "07:00"}},
     {"08:00", "00:00", "00:00", "08:00", "09:09", "00:00", "00:00"}},
    {"a break after 05:00: the hours after it are the extension",
     kNight,
     {{3, "08:00", "22:00", "05:00", "05:30", "08:00"}},
     {"08:00", "01:30", "00:00", "09:30", "10:51", "00:00", "00:00"}},
    {"from before 22:00 past 05:00",
     kNight,
     {{3, "08:00", "21:00", "06:30", "00:00", "00:00"}},
     {"08:00", "01:30", "00:00", "08:30", "09:43", "00:00", "00:00"}},
    {"from 23:00 the window is not whole",
     kNight,
     {{3, "08:00", "23:00", "07:00", "00:00", "00:00"}},
     {"08:00", "00:00", "00:00", "06:00", "06:51", "00:00", "00:00"}},
    {"a break of three hours is not a night worked whole",
     kNight,
     {{3, "06:00", "22:00", "23:00", "02:00", "07:00"}},
     {"06:00", "00:00", "00:00", "04:00", "04:34", "00:00", "00:00"}},
    {"ending at 05:00 there is nothing past it",
     kNight,
     {{3, "07:00", "22:00", "05:00", "00:00", "00:00"}},
     {"07:00", "00:00", "00:00", "07:00", "08:00", "00:00", "00:00"}},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
// Without it a failure would print the bytes of the struct and not the name of the case.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class PayrollCases : public testing::TestWithParam<Case> {};

TEST_P(PayrollCases, GiveTheExpectedSummary) {
    const Case& c = GetParam();
    // Options and calendar are separate arguments, so both must come from the same case: the
    // calendar decides what a holiday is, the options what follows from it.
    const rules::Calendar calendar(c.options, c.office);
    const auto payroll =
        rules::computePayroll(card(c.year, c.days), c.month, c.options, calendar, c.schedule);
    EXPECT_TRUE(payroll.daysKept);
    ASSERT_EQ(payroll.days.size(), c.days.size());
    expectFigures(payroll.totals, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Issue, PayrollCases, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                             // The names of the cases hold spaces and punctuation, which
                             // GoogleTest does not accept in a test name. The number is the
                             // position in the table, so a row inserted higher up renumbers those
                             // below.
                             return "case" + std::to_string(info.index);
                         });

// With every option off, each card of the table gives exactly the day calculation's results
// and their sums, the stored totals; the calendar and the alerts change no figure either.
TEST(Payroll, OptionsOffGiveTheCardsOwnFigures) {
    // Alerts and kept days are the settings for which ChangesFigures is false, so they may be on
    // while the figures must stay the same.
    Options calendarAndAlerts;
    calendarAndAlerts.alerts = true;
    calendarAndAlerts.carnivalMonday = calendarAndAlerts.corpusChristi = true;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const calc::CardDays cardDays = card(c.year, c.days);
        // One state for the whole card, unlike in stored(), because sumCardTotals adds up what was
        // saved in it. The totals thus come by a second path that does not use computePayroll.
        calc::CalcState sums;
        for (const Typed& d : c.days) {
            sums.dia = static_cast<std::uint8_t>(d.day);
            calc::CalculateDay(sums, t(d.diaria), t(d.e1p), t(d.s1p), t(d.e2p), t(d.s2p),
                               [] { return true; });
            calc::saveDayIntoArrays(sums);
        }
        // Only after the last day is saved, or the sums would miss days.
        calc::sumCardTotals(sums);
        const calc::CardTotalTexts totals = calc::cardTotalTexts(sums);

        for (const Options& options : {Options(), calendarAndAlerts}) {
            const rules::Calendar calendar(options, c.office);
            // Every card gets the schedule here, even those whose case has none: with tolerance
            // off it must make no difference.
            const auto p = rules::computePayroll(cardDays, c.month, options, calendar, kSchedule);
            // Holds for the cards without a year too, since nothing that needs the calendar was
            // asked for.
            EXPECT_TRUE(p.notes.empty());
            ASSERT_EQ(p.days.size(), cardDays.days.size());
            for (std::size_t i = 0; i < p.days.size(); ++i) {
                const calc::StoredDay& s = cardDays.days[i];
                EXPECT_EQ(p.days[i].day, s.day);
                EXPECT_EQ(p.days[i].ordinary, s.trab);
                EXPECT_EQ(p.days[i].extra50, s.extra);
                EXPECT_EQ(p.days[i].hours100, TimeValue());
                EXPECT_EQ(p.days[i].night, s.noturna);
                EXPECT_EQ(p.days[i].shortHours, s.menor);
            }
            // The card's own texts carry seconds, hoursText does not.
            EXPECT_EQ(rules::hoursText(p.totals.ordinary) + ":00", totals.trab);
            EXPECT_EQ(rules::hoursText(p.totals.extra50) + ":00", totals.extra);
            EXPECT_EQ(rules::hoursText(p.totals.night) + ":00", totals.noturna);
            EXPECT_EQ(rules::hoursText(p.totals.shortHours) + ":00", totals.menor);
            EXPECT_EQ(p.totals.hours100, TimeValue());
            EXPECT_EQ(p.totals.dsr, TimeValue());
            // The reduced night hours as the card spreadsheet has them.
            EXPECT_EQ(p.totals.nightReduced, rules::reducedNightHours(p.totals.night));
        }
    }
}

TEST(Payroll, TheDaysOfTheMonthAndTheirNames) {
    // Corpus Christi falls in May or June, so keeping it must leave November's count alone.
    const Options options{.corpusChristi = true};
    const rules::Calendar calendar(options);
    const auto p =
        rules::computePayroll(card(2025, {{2, "08:00", "08:00", "12:00", "13:00", "17:00"},
                                          {19, "08:00", "08:00", "12:00", "13:00", "17:00"},
                                          {20, "08:00", "08:00", "12:00", "13:00", "17:00"},
                                          {31, "08:00", "08:00", "12:00", "13:00", "17:00"}}),
                              11, options, calendar);
    EXPECT_TRUE(p.calendarKnown);
    // 30 days less 7 rest days. Saturdays are among the 23, as they count as working days.
    EXPECT_EQ(p.workingDays, 23);
    EXPECT_EQ(p.restDays, 7);  // 2, 9, 16, 23, 30, 15 and 20: Finados on a Sunday counts once
    ASSERT_EQ(p.days.size(), 4u);
    EXPECT_EQ(p.days[0].weekday, Sunday);
    EXPECT_EQ(p.days[0].holidayName, "Finados");
    EXPECT_TRUE(p.days[0].restDay);
    EXPECT_EQ(p.days[1].weekday, Wednesday);
    EXPECT_EQ(p.days[1].holidayName, "");
    EXPECT_FALSE(p.days[1].restDay);
    EXPECT_EQ(p.days[2].holidayName, "Dia Nacional de Zumbi e da Consciência Negra");
    EXPECT_TRUE(p.days[2].restDay);
    // November has no 31st: no weekday, no holiday, nothing at 100%.
    EXPECT_FALSE(p.days[3].dateKnown);
    // The weekday is optional and stays unset for a date that does not exist; the day itself is
    // still returned with its hours.
    EXPECT_FALSE(p.days[3].weekday);
    EXPECT_FALSE(p.days[3].restDay);

    // February 2028: 29 days, 4 Sundays; Carnival counts only when kept.
    const auto feb =
        rules::computePayroll(card(2028, {{1, "08:00", "08:00", "12:00", "13:00", "17:00"}}), 2,
                              Options(), rules::Calendar());
    // 29 days less the Sundays 6, 13, 20 and 27. Carnival on the 28th and 29th is not kept by
    // default.
    EXPECT_EQ(feb.workingDays, 25);
    EXPECT_EQ(feb.restDays, 4);
    const Options carnival{.carnivalMonday = true, .carnivalTuesday = true};
    const auto kept =
        rules::computePayroll(card(2028, {{1, "08:00", "08:00", "12:00", "13:00", "17:00"}}), 2,
                              carnival, rules::Calendar(carnival));
    // The two Carnival days move from one count to the other: 25 - 2 and 4 + 2.
    EXPECT_EQ(kept.workingDays, 23);
    EXPECT_EQ(kept.restDays, 6);
}

TEST(Payroll, ACardWithoutAYearHasNoCalendar) {
    const Options options{.sundaysAndHolidaysAt100 = true, .dsrReflex = true};
    // Month and year are both missing, and the call must still return the day's hours.
    const auto p = rules::computePayroll(
        card(std::nullopt, {{2, "08:00", "08:00", "12:00", "13:00", "19:00"}}), std::nullopt,
        options, rules::Calendar(options));
    EXPECT_FALSE(p.calendarKnown);
    EXPECT_EQ(p.workingDays, 0);
    EXPECT_EQ(p.restDays, 0);
    ASSERT_EQ(p.days.size(), 1u);
    EXPECT_FALSE(p.days[0].weekday);
    EXPECT_EQ(p.days[0].holidayName, "");
    // 4 + 6 hours for 8. The two extra hours stay at 50% although the 100% option is on, because
    // the date can't be known.
    EXPECT_EQ(rules::hoursText(p.totals.extra50), "02:00");
    EXPECT_EQ(p.totals.dsr, TimeValue());
    // One note covers both options that needed the calendar; it is not repeated for each.
    EXPECT_EQ(p.notes, std::vector<std::string>{"O mês do cartão não é o nome de um mês ou não "
                                                "tem ano: sem domingos, feriados nem reflexo "
                                                "no DSR."});
}

TEST(Payroll, ACardWithoutItsDaysGivesItsStoredTotals) {
    const Options options{.sundaysAndHolidaysAt100 = true, .dsrReflex = true, .tolerance = true};
    // The order is ordinary hours, overtime, night hours, short hours, as the expected figures
    // below show. The texts are well formed, which dereferencing the results requires.
    const rules::StoredTotals stored{
        *rules::totalTextValue("152:40:00"), *rules::totalTextValue("12:30:00"),
        *rules::totalTextValue("07:00:00"), *rules::totalTextValue("01:05:00")};
    // The stored totals are used because the card has no days. Options and schedule are passed to
    // show that they are then set aside.
    const auto p = rules::computePayroll(calc::CardDays{}, std::nullopt, options,
                                         rules::Calendar(options), kSchedule, stored);
    EXPECT_FALSE(p.daysKept);
    EXPECT_TRUE(p.days.empty());
    // Totals can't be split by date, so nothing goes to 100% or to the DSR. The reduced night
    // hours need only a total and are still worked out: 07:00 gives 08:00.
    expectFigures(p.totals, {"152:40", "12:30", "00:00", "07:00", "08:00", "01:05", "00:00"});
    EXPECT_EQ(p.notes, std::vector<std::string>{"Cartão sem os dias guardados: apenas os totais "
                                                "do cartão, sem as opções."});
}

TEST(Payroll, AlertsAreRemarksNeverHours) {
    const Options options{.alerts = true};
    // The days are read together: rest is measured from the end of one to the start of the next.
    // The 7th ends at 23:00 and the 8th begins at 08:00, 09:00 apart. The night of the 11th ends
    // at 08:00 on the 12th, after that day's 07:00 start. Six hours without a break, 2 hours extra
    // and 10 hours in all sit exactly on their limits and give no remark.
    const calc::CardDays days = card(
        2025, {
                  {3, "08:00", "08:00", "12:00", "12:30", "17:00"},   // a break of 30 minutes
                  {4, "08:00", "08:00", "16:00", "00:00", "00:00"},   // no break at all
                  {5, "06:00", "08:00", "14:00", "00:00", "00:00"},   // six hours: none needed
                  {6, "08:00", "08:00", "12:00", "12:00", "17:00"},   // periods back to back
                  {7, "08:00", "14:00", "18:00", "19:00", "23:00"},   // ends at 23:00
                  {8, "08:00", "08:00", "12:00", "13:00", "19:30"},   // 9 hours' rest; 10:30
                  {10, "08:00", "08:00", "12:00", "13:00", "19:00"},  // 2 hours extra, 10 hours
                  {11, "08:00", "20:00", "08:00", "00:00", "00:00"},  // a night into the 12th
                  {12, "08:00", "07:00", "11:00", "12:00", "16:00"},  // begins before the end
                  {31, "08:00", "08:00", "12:00", "13:00", "17:00"},  // no 31 November
              });
    const auto p = rules::computePayroll(days, 11, options, rules::Calendar(options));
    // One list for each day, in card order. Within a day, the remark on break or rest comes before
    // overtime, and overtime before the length of the day.
    const std::vector<std::vector<std::string>> expected = {
        {"Intervalo de 00:30, menor que 1 hora (CLT art. 71)."},
        {"Sem intervalo em jornada de mais de 6 horas (CLT art. 71)."},
        {},
        {"Sem intervalo em jornada de mais de 6 horas (CLT art. 71)."},
        {},
        {"Descanso de 09:00 entre jornadas, menor que 11 horas (CLT art. 66).",
         "Horas extras de 02:30 no dia, mais de 2 horas (CLT art. 59).",
         "Jornada de 10:30, mais de 10 horas (CLT art. 59)."},
        {},
        {"Sem intervalo em jornada de mais de 6 horas (CLT art. 71).",
         "Horas extras de 04:00 no dia, mais de 2 horas (CLT art. 59).",
         "Jornada de 12:00, mais de 10 horas (CLT art. 59)."},
        {"Jornada começa antes do fim da jornada anterior (CLT art. 66)."},
        {"O dia 31/11/2025 não existe."},
    };
    ASSERT_EQ(p.days.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(p.days[i].day);
        EXPECT_EQ(p.days[i].remarks, expected[i]);
        // A remark must leave the hours as the day calculation stored them.
        EXPECT_EQ(p.days[i].ordinary, days.days[i].trab);
        EXPECT_EQ(p.days[i].extra50, days.days[i].extra);
    }
    // Without the option, no remarks.
    for (const auto& d : rules::computePayroll(days, 11, Options(), rules::Calendar()).days) {
        EXPECT_TRUE(d.remarks.empty());
    }
}

TEST(PayrollFigures, RoundingAndTexts) {
    // 420 minutes / 52.5 is exactly 8 hours; 540 / 52.5 is 10.286, which rounds to 10:17.
    EXPECT_EQ(rules::reducedNightHours(t("07:00")), t("08:00"));
    EXPECT_EQ(rules::reducedNightHours(t("09:00")), t("10:17"));
    EXPECT_EQ(rules::hoursText(rules::reducedNightHours(TimeValue::FromHMS(52, 30))), "60:00");
    // 29 seconds round down and 30 round up.
    EXPECT_EQ(rules::roundToMinute(TimeValue::FromHMS(1, 0, 29)), t("01:00"));
    EXPECT_EQ(rules::roundToMinute(TimeValue::FromHMS(1, 0, 30)), t("01:01"));
    // Hours run on past 24 instead of starting again at zero, as a month's total needs.
    EXPECT_EQ(rules::hoursText(TimeValue::FromHMS(152, 40)), "152:40");
    EXPECT_EQ(rules::hoursText(TimeValue()), "00:00");

    // Seconds may be left out, and the hours may have more than two digits.
    EXPECT_EQ(rules::totalTextValue("152:40:00"), TimeValue::FromHMS(152, 40));
    EXPECT_EQ(rules::totalTextValue("07:05"), TimeValue::FromHMS(7, 5));
    // Refused are a part missing or left blank, minutes of 60, a fourth part, a sign and a stray
    // letter. The result is then unset and not zero, so a damaged total can't pass for 00:00.
    for (const char* bad : {"", ":", "7", "07:60:00", "07:05:00:00", "-1:00", "07::00", "7:5x"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(rules::totalTextValue(bad));
    }
}

}  // namespace
