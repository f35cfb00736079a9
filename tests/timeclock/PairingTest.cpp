#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "AfdBuilder.h"
#include "TestFolder.h"
#include "calc/TimeText.h"
#include "timeclock/Pairing.h"

namespace {

using afdtest::at;
using calc::TimeValue;
using timeclock::DayStatus;
using timeclock::Punch;
using timeclock::PunchedDay;

constexpr const char* kCpfA = "52998224725";
constexpr const char* kCpfB = "11144477735";

TimeValue t(const char* text) {
    return calc::constantTime(text);
}

timeclock::Date date(int y, int m, int d) {
    return timeclock::Date{std::chrono::year{y} / m / d};
}

// Punches of one employee from "dd hh:mm" texts in March 2021, NSRs from 1 in that order.
std::vector<Punch> march(std::initializer_list<const char*> times, const char* key = kCpfA) {
    std::vector<Punch> punches;
    std::int64_t nsr = 1;
    for (const char* text : times) {
        const std::string s(text);
        const int day = std::stoi(s.substr(0, 2));
        const int h = std::stoi(s.substr(3, 2));
        const int m = std::stoi(s.substr(6, 2));
        punches.push_back({nsr, nsr + 1, key, at(2021, 3, day, h, m), '3'});
        ++nsr;
    }
    return punches;
}

std::vector<std::string> notes(const timeclock::Pairing& p) {
    std::vector<std::string> texts;
    for (const auto& n : p.notes) {
        texts.push_back(n.text);
    }
    return texts;
}

std::vector<std::string> times(const PunchedDay& d) {
    return {calc::formatHHMM(d.e1p), calc::formatHHMM(d.s1p), calc::formatHHMM(d.e2p),
            calc::formatHHMM(d.s2p)};
}

TEST(Pairing, TwoPeriodsOneOrANightShiftAcrossMidnight) {
    const struct {
        const char* name;
        std::vector<Punch> punches;
        std::vector<timeclock::Date> dates;
        std::vector<std::vector<std::string>> times;
    } cases[] = {
        {"two periods",
         march({"01 08:00", "01 12:00", "01 13:00", "01 17:00"}),
         {date(2021, 3, 1)},
         {{"08:00", "12:00", "13:00", "17:00"}}},
        {"one period: the second is 00:00 to 00:00",
         march({"01 08:00", "01 12:00"}),
         {date(2021, 3, 1)},
         {{"08:00", "12:00", "00:00", "00:00"}}},
        {"a night shift stays on the day it began",
         march({"01 22:00", "02 02:00", "02 03:00", "02 06:00"}),
         {date(2021, 3, 1)},
         {{"22:00", "02:00", "03:00", "06:00"}}},
        // 07:00-11:00 and 17:00-21:00: a gap of six hours makes two journeys, both begun on the
        // same date, so one day.
        {"a split shift",
         march({"01 07:00", "01 11:00", "01 17:00", "01 21:00"}),
         {date(2021, 3, 1)},
         {{"07:00", "11:00", "17:00", "21:00"}}},
        // Six hours after the night ends, the next journey begins: a day of its own.
        {"a night, then the next day",
         march({"01 20:00", "02 00:00", "02 01:00", "02 04:00", "02 10:00", "02 14:00"}),
         {date(2021, 3, 1), date(2021, 3, 2)},
         {{"20:00", "00:00", "01:00", "04:00"}, {"10:00", "14:00", "00:00", "00:00"}}},
        {"a gap just under six hours stays in the journey",
         march({"01 20:00", "02 01:59", "02 07:58", "02 12:00"}),
         {date(2021, 3, 1)},
         {{"20:00", "01:59", "07:58", "12:00"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const timeclock::Pairing p = timeclock::pairPunches(c.punches);
        EXPECT_TRUE(p.notes.empty());
        ASSERT_EQ(p.days.size(), c.dates.size());
        for (std::size_t i = 0; i < p.days.size(); ++i) {
            EXPECT_EQ(p.days[i].key, kCpfA);
            EXPECT_EQ(p.days[i].date, c.dates[i]);
            EXPECT_EQ(p.days[i].status, DayStatus::Paired);
            EXPECT_EQ(times(p.days[i]), c.times[i]);
        }
    }
}

TEST(Pairing, DuplicatesAreLeftOutAndNoted) {
    const timeclock::Pairing p =
        timeclock::pairPunches(march({"01 08:00", "01 08:00", "01 08:01", "01 12:00", "01 12:01",
                                      "01 12:03", "01 23:59", "02 00:00"}));
    ASSERT_EQ(p.days.size(), 1u);
    const PunchedDay& d = p.days[0];
    EXPECT_EQ(d.status, DayStatus::Paired);
    EXPECT_EQ(times(d), (std::vector<std::string>{"08:00", "12:00", "12:03", "23:59"}));
    EXPECT_EQ(notes(p),
              (std::vector<std::string>{
                  "01/03/2021: marcação das 08:00 repetida; fica de fora.",
                  "01/03/2021: marcação das 08:01 repete a das 08:00; fica de fora.",
                  "01/03/2021: marcação das 12:01 repete a das 12:00; fica de fora.",
                  "01/03/2021: marcação das 02/03 00:00 repete a das 23:59; fica de fora.",
              }));
    // Three taps in a row: each is the minute after the one before, so only the first stays.
    EXPECT_EQ(p.notes[1].line, 4);
}

TEST(Pairing, OddPunchesAndMoreThanTwoPeriodsKeepTheDayAside) {
    const timeclock::Pairing p = timeclock::pairPunches(march({
        "01 08:00",
        "01 12:00",
        "01 13:00",  // odd
        "02 08:00",
        "02 10:00",
        "02 11:00",
        "02 12:00",
        "02 13:00",
        "02 17:00",  // three periods
        "03 08:00",
        "03 12:00",
        "03 13:00",
        "03 15:00",
        "03 16:00",  // five: odd
        "04 08:00",
        "04 17:00",
    }));
    ASSERT_EQ(p.days.size(), 4u);
    EXPECT_EQ(p.days[0].status, DayStatus::OddPunches);
    EXPECT_EQ(p.days[1].status, DayStatus::MoreThanTwoPeriods);
    EXPECT_EQ(p.days[2].status, DayStatus::OddPunches);
    EXPECT_EQ(p.days[3].status, DayStatus::Paired);
    EXPECT_EQ(p.days[1].punches.size(), 6u);
    EXPECT_EQ(notes(p),
              (std::vector<std::string>{
                  "01/03/2021: marcação ímpar (08:00, 12:00, 13:00); o dia fica fora do cartão.",
                  "02/03/2021: mais de dois períodos (08:00, 10:00, 11:00, 12:00, 13:00, 17:00); "
                  "o dia fica fora do cartão.",
                  "03/03/2021: marcação ímpar (08:00, 12:00, 13:00, 15:00, 16:00); o dia fica "
                  "fora do cartão.",
              }));
    EXPECT_EQ(p.notes[0].line, 2);  // the day's first punch
    EXPECT_EQ(p.notes[1].date, date(2021, 3, 2));
}

// Punches of several employees, in any order: each employee's days, by key, then date.
TEST(Pairing, EmployeesApartWhateverTheOrder) {
    std::vector<Punch> punches = march({"01 08:00", "01 12:00", "02 08:00", "02 12:00"}, kCpfB);
    for (Punch p : march({"01 22:00", "02 02:00"}, kCpfA)) {
        p.nsr += 100;
        punches.push_back(p);
    }
    std::mt19937 random(7);
    std::shuffle(punches.begin(), punches.end(), random);
    const timeclock::Pairing p = timeclock::pairPunches(punches);
    ASSERT_EQ(p.days.size(), 3u);
    EXPECT_EQ(p.days[0].key, kCpfB);  // 111... before 529...
    EXPECT_EQ(p.days[0].date, date(2021, 3, 1));
    EXPECT_EQ(p.days[1].key, kCpfB);
    EXPECT_EQ(p.days[1].date, date(2021, 3, 2));
    EXPECT_EQ(p.days[2].key, kCpfA);
    EXPECT_EQ(times(p.days[2]), (std::vector<std::string>{"22:00", "02:00", "00:00", "00:00"}));
    EXPECT_EQ(p.days[2].punches[0].nsr, 101);
}

// The rest that ends a journey follows an exit: a period worked without a punched break stays
// whole however long it is, up to the longest period; past that the entry is taken for one
// whose exit was forgotten, and the punch after it begins a journey of its own.
TEST(Pairing, OnlyARestAfterAnExitEndsTheJourney) {
    const struct {
        const char* name;
        std::vector<Punch> punches;
        timeclock::PairingOptions options;
        std::vector<std::string> notes;
        std::vector<std::vector<std::string>> paired;  // the times of the paired days
    } cases[] = {
        {"a night of seven hours straight", march({"01 22:00", "02 05:00"}), {}, {},
         {{"22:00", "05:00", "00:00", "00:00"}}},
        {"a day of ten hours straight", march({"01 07:00", "01 17:00"}), {}, {},
         {{"07:00", "17:00", "00:00", "00:00"}}},
        {"a period just under the longest", march({"01 20:00", "02 11:59"}), {}, {},
         {{"20:00", "11:59", "00:00", "00:00"}}},
        {"a forgotten exit: the next morning begins a day of its own",
         march({"01 08:00", "02 08:00", "02 12:00", "02 13:00", "02 17:00"}),
         {},
         {"01/03/2021: marcação ímpar (08:00); o dia fica fora do cartão."},
         {{"08:00", "12:00", "13:00", "17:00"}}},
        {"the longest period is a setting",
         march({"01 20:00", "02 11:59"}),
         {.journeyGapHours = 6, .maxPeriodHours = 12},
         {"01/03/2021: marcação ímpar (20:00); o dia fica fora do cartão.",
          "02/03/2021: marcação ímpar (11:59); o dia fica fora do cartão."},
         {}},
        // After an exit the six hours still part two journeys begun on different dates.
        {"the rest after an exit",
         march({"01 14:00", "01 22:00", "02 04:00", "02 12:00"}),
         {},
         {},
         {{"14:00", "22:00", "00:00", "00:00"}, {"04:00", "12:00", "00:00", "00:00"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const timeclock::Pairing p = timeclock::pairPunches(c.punches, c.options);
        EXPECT_EQ(notes(p), c.notes);
        std::vector<std::vector<std::string>> paired;
        for (const PunchedDay& d : p.days) {
            if (d.status == DayStatus::Paired) {
                paired.push_back(times(d));
            }
        }
        EXPECT_EQ(paired, c.paired);
    }
}

TEST(Pairing, TheJourneyGapIsASetting) {
    const auto punches =
        march({"01 08:00", "01 12:00", "01 15:00", "01 19:00", "02 02:00", "02 06:00"});
    timeclock::PairingOptions options;
    // Six hours: 08-12 15-19 is one day; 02-06 next morning begins a new journey (7 h later).
    EXPECT_EQ(timeclock::pairPunches(punches, options).days.size(), 2u);
    // Eight hours: the night punches belong to the first day, which then has three periods.
    options.journeyGapHours = 8;
    const timeclock::Pairing p = timeclock::pairPunches(punches, options);
    ASSERT_EQ(p.days.size(), 1u);
    EXPECT_EQ(p.days[0].status, DayStatus::MoreThanTwoPeriods);
    for (int hours : {0, 25, -1}) {
        options.journeyGapHours = hours;
        EXPECT_THROW(timeclock::pairPunches(punches, options), std::invalid_argument);
        options.journeyGapHours = 6;
        options.maxPeriodHours = hours;
        EXPECT_THROW(timeclock::pairPunches(punches, options), std::invalid_argument);
        options.maxPeriodHours = 16;
    }
}

TEST(Pairing, MonthsThatHoldAnEmployeesDays) {
    std::vector<Punch> punches;
    std::int64_t nsr = 1;
    auto add = [&](const char* key, int y, int mo, int d, int h) {
        punches.push_back({nsr, nsr, key, at(y, mo, d, h, 0), '3'});
        ++nsr;
    };
    // A night shift begun on 31 January is January's, though it ends in February.
    add(kCpfA, 2021, 1, 31, 22);
    add(kCpfA, 2021, 2, 1, 2);
    add(kCpfA, 2021, 3, 1, 8);  // an odd day still makes the month
    add(kCpfB, 2020, 12, 31, 8);
    add(kCpfB, 2020, 12, 31, 12);
    add(kCpfB, 2021, 1, 2, 8);
    add(kCpfB, 2021, 1, 2, 12);
    const auto months = timeclock::monthsWithPunches(timeclock::pairPunches(punches));
    EXPECT_EQ(months,
              (std::vector<timeclock::EmployeeMonth>{
                  {kCpfB, 2020, 12}, {kCpfB, 2021, 1}, {kCpfA, 2021, 1}, {kCpfA, 2021, 3}}));
}

// Every day of a 31-day month, and not one more: the 32nd is a date the reader refuses.
TEST(Pairing, AMonthHasNoMoreDaysThanItsOwn) {
    afdtest::AfdBuilder b(timeclock::Layout::Portaria1510);
    for (int d = 1; d <= 32; ++d) {
        b.punch({2021, 1, d, 8, 0}, afdtest::pisField("17023881830"));
        b.punch({2021, 1, d, 17, 0}, afdtest::pisField("17023881830"));
    }
    b.trailer();
    const timeclock::AfdFile file = timeclock::readAfd(b.bytes());
    EXPECT_EQ(file.problems.size(), 2u);
    const timeclock::Pairing p = timeclock::pairPunches(file.punches);
    EXPECT_EQ(p.days.size(), 31u);
    EXPECT_EQ(timeclock::monthsWithPunches(p).size(), 1u);
}

// The stored day is what the day calculation gives for the same times typed on the calculation
// page with the short-day question answered Yes, in whole hours and minutes.
TEST(StoredDay, TheDayCalculationOfTheProgram) {
    const struct {
        std::vector<Punch> punches;
        const char* diaria;
        const char* trab;
        const char* noturna;
        const char* extra;
        const char* menor;
    } cases[] = {
        {march({"01 08:00", "01 12:00", "01 13:00", "01 17:00"}), "08:00", "08:00", "00:00",
         "00:00", "00:00"},
        {march({"01 08:00", "01 12:00", "01 13:00", "01 18:30"}), "08:00", "08:00", "00:00",
         "01:30", "00:00"},
        // A short day is filed short, never asked about.
        {march({"01 08:00", "01 12:00"}), "08:00", "04:00", "00:00", "00:00", "04:00"},
        {march({"01 08:00", "01 12:00", "01 13:00", "01 16:00"}), "08:00", "07:00", "00:00",
         "00:00", "01:00"},
        {march({"01 22:00", "02 02:00", "02 03:00", "02 06:00"}), "07:00", "07:00", "06:00",
         "00:00", "00:00"},
        {march({"01 18:00", "01 23:00", "01 23:30", "02 03:00"}), "08:00", "08:00", "04:30",
         "00:30", "00:00"},
    };
    for (const auto& c : cases) {
        const timeclock::Pairing p = timeclock::pairPunches(c.punches);
        ASSERT_EQ(p.days.size(), 1u);
        SCOPED_TRACE(testing::PrintToString(times(p.days[0])));
        const calc::StoredDay s = timeclock::storedDay(p.days[0], t(c.diaria));
        EXPECT_EQ(s.day, 1);
        EXPECT_EQ(s.diaria, t(c.diaria));
        EXPECT_EQ(s.e1p, p.days[0].e1p);
        EXPECT_EQ(s.s1p, p.days[0].s1p);
        EXPECT_EQ(s.e2p, p.days[0].e2p);
        EXPECT_EQ(s.s2p, p.days[0].s2p);
        EXPECT_EQ(s.trab, t(c.trab));
        EXPECT_EQ(s.noturna, t(c.noturna));
        EXPECT_EQ(s.extra, t(c.extra));
        EXPECT_EQ(s.menor, t(c.menor));
        EXPECT_EQ(s.origin, calc::DayOrigin::Clock);
        std::vector<std::int64_t> nsrs;
        for (const Punch& punch : c.punches) {
            nsrs.push_back(punch.nsr);
        }
        EXPECT_EQ(s.nsrs, nsrs);
    }
}

TEST(StoredDay, OnlyAPairedDayIsFiled) {
    const timeclock::Pairing p =
        timeclock::pairPunches(march({"01 08:00", "01 12:00", "01 13:00"}));
    ASSERT_EQ(p.days.size(), 1u);
    EXPECT_THROW(timeclock::storedDay(p.days[0], t("08:00")), std::invalid_argument);
}

// The whole way from a clock's file to the stored days of a card.
TEST(StoredDay, FromTheFileToTheDays) {
    afdtest::AfdBuilder b(timeclock::Layout::Portaria671);
    const std::string key = afdtest::cpfFieldZero(kCpfA);
    b.punch({2021, 3, 1, 8, 0}, key);
    b.punch({2021, 3, 1, 12, 0}, key);
    b.punch({2021, 3, 1, 12, 0}, key);  // pressed twice
    b.punch({2021, 3, 1, 13, 0}, key);
    b.punch({2021, 3, 1, 17, 30}, key);
    b.punch({2021, 3, 2, 22, 0}, key);
    b.punch({2021, 3, 3, 2, 0}, key);
    b.punch({2021, 3, 3, 3, 0}, key);
    b.punch({2021, 3, 3, 6, 0}, key);
    b.trailer();
    const timeclock::AfdFile file = timeclock::readAfd(b.bytes());
    ASSERT_TRUE(file.problems.empty());
    const timeclock::Pairing p = timeclock::pairPunches(file.punches);
    EXPECT_EQ(notes(p),
              std::vector<std::string>{"01/03/2021: marcação das 12:00 repetida; fica de fora."});
    EXPECT_EQ(p.notes[0].line, 4);
    ASSERT_EQ(p.days.size(), 2u);
    const calc::StoredDay first = timeclock::storedDay(p.days[0], t("08:00"));
    EXPECT_EQ(first.nsrs, (std::vector<std::int64_t>{1, 2, 4, 5}));
    EXPECT_EQ(first.extra, t("00:30"));
    const calc::StoredDay second = timeclock::storedDay(p.days[1], t("08:00"));
    EXPECT_EQ(second.day, 2);
    EXPECT_EQ(second.nsrs, (std::vector<std::int64_t>{6, 7, 8, 9}));
    EXPECT_EQ(second.noturna, t("06:00"));
    EXPECT_EQ(second.trab, t("07:00"));
    EXPECT_EQ(second.menor, t("01:00"));  // short, filed so
}

}  // namespace
