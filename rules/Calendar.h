#pragma once

#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rules/Options.h"

namespace rules {

using Date = std::chrono::year_month_day;

// Easter Sunday of a Gregorian year (the anonymous Gregorian computus): 2025-04-20,
// 2026-04-05, 2027-03-28, 2028-04-16. For years 1583 onwards.
Date easterSunday(int year);

// A movable day as the office's options list it: its name as a holiday ("Carnaval"), the label
// of its option ("Carnaval (segunda-feira)"), its distance from Easter Sunday, whether it is an
// optional day ("ponto facultativo") and whether the calendar keeps it by default.
struct MovableDayInfo {
    MovableDay day;
    std::string_view name;
    std::string_view label;
    int daysFromEaster;
    bool optionalDay;
    bool keptByDefault;
};
// The five, in calendar order: Carnival Monday (-48) and Tuesday (-47), Ash Wednesday (-46),
// Good Friday (-2), Corpus Christi (+60).
std::span<const MovableDayInfo> movableDays();

// One of the office's own holidays (state or municipal): a day and month that recur every year
// (no year), or a full date; with the operator's description.
struct OfficeHoliday {
    int day = 0;
    int month = 0;
    std::optional<int> year;
    std::string description;
    bool operator==(const OfficeHoliday&) const = default;
};

// "dd/mm" for a recurring date, "dd/mm/aaaa" for a full one.
std::string officeDateText(const OfficeHoliday& holiday);

// Why a date cannot join the office's list, as a sentence for the operator; nothing when it can.
// Refused: a description of blanks only; a date that does not exist (31/04, a full 29/02 of a
// year that is not a leap year; a recurring 29/02 is fine: it is a holiday in leap years only);
// a full date's year outside 1900 to 2999; a date already in `listed` (the same recurring day
// and month, the same full date, or a full date that a recurring one already covers); a date
// that is a national holiday every year (or, for a full date, in its year).
std::optional<std::string> officeHolidayProblem(const OfficeHoliday& holiday,
                                                std::span<const OfficeHoliday> listed);

// The dialog's entry: a date typed "dd/mm" (every year) or "dd/mm/aaaa" (digits, one or two
// for the day and month), blanks around it ignored, and its description. Gives the holiday, or
// the sentence of officeHolidayProblem, or one saying how to type the date.
struct OfficeHolidayEntry {
    std::optional<OfficeHoliday> holiday;
    std::string problem;  // empty when holiday is set
};
OfficeHolidayEntry readOfficeHoliday(std::string_view dateText, std::string_view description,
                                     std::span<const OfficeHoliday> listed);

enum class HolidayKind { National, Movable, Office };

struct Holiday {
    Date date;
    std::string name;  // "Natal", "Sexta-feira Santa", or the office's description
    HolidayKind kind;
};

// The holidays of the office: the national ones, the movable days its options keep, and its
// own dates. Built once and asked for any number of dates.
class Calendar {
  public:
    explicit Calendar(const Options& options = {}, std::vector<OfficeHoliday> office = {});

    // The holidays of a year in date order: 1 January, 21 April, 1 May, 7 September,
    // 12 October, 2 November, 15 November, 20 November (from 2024 on), 25 December, the kept
    // movable days and the office's dates that fall in the year. Two holidays on one date are
    // both listed.
    std::vector<Holiday> HolidaysOf(int year) const;

    // The names of a date's holidays joined by " / ", in the order HolidaysOf lists them;
    // empty when the date is no holiday.
    std::string HolidayName(Date date) const;
    bool IsHoliday(Date date) const { return !HolidayName(date).empty(); }

    // A day of rest: a Sunday or a holiday (a holiday on a Sunday is one rest day).
    bool IsRestDay(Date date) const;

  private:
    Options options_;
    std::vector<OfficeHoliday> office_;
};

// "Domingo", "Segunda-feira", ... "Sábado".
std::string_view weekdayName(std::chrono::weekday day);

}  // namespace rules
