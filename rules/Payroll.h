#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calc/CardDays.h"
#include "calc/TimeValue.h"
#include "rules/Calendar.h"
#include "rules/Options.h"

namespace rules {

// The payroll figures of a stored card under the options, from the days the card keeps.
//
// Every figure is a whole number of minutes: each is rounded to the nearest minute (half a
// minute up). The days' own figures are whole minutes already; the rounding shows only where
// a division comes in: the reduced night hours and the DSR reflex.
//
// With every option off, each day's figures are exactly those the card keeps (ordinary = its
// worked hours, extra50 = its extra hours, night and short hours as kept, nothing at 100%),
// and the month's sums are the card's stored totals. Each option then changes only its part:
//
// - tolerance: a day whose marks differ from the employee's schedule by at most 5 minutes
//   each and 10 in all (or, without a schedule that lasts the day's daily hours, a day that
//   worked at most 10 minutes more or less than its daily hours) has no extra and no short
//   hours, and its ordinary hours are its daily hours. Any other day keeps its figures.
// - sundaysAndHolidaysAt100: each worked hour that falls on a Sunday or holiday, by the
//   calendar date on which it is worked, moves from ordinary or extra (whichever it was: a
//   day's first daily-hours are ordinary, the rest extra) to hours100. A day that begins on a
//   Sunday or holiday owes no hours: it has no short hours.
// - nightExtension: when the day's periods cover the night window 22:00-05:00 whole (but for
//   one break of at most two hours inside it) and the last of them goes on past 05:00, the
//   day's worked hours after 05:00 are night hours too.
// - dsrReflex: the month's extra50 / its working days x its rest days.
// - alerts: remarks on the day (art. 71 break, art. 66 rest between days, art. 59 overtime
//   over 2 hours and days over 10 hours); never a change of hours.
// The reduced night hours (x 60/52.5) are always given; reducedNightHour says whether to show
// them.
//
// The two periods of a day lie on one line of time: the first begins at its entry on the
// card's day, the second at its entry's first occurrence from the first's exit on, and an
// exit earlier than its entry ends on the next day. A period whose exit equals its entry is no
// period. A day with no period (an absence) has no worked hours and keeps its stored figures:
// the short hours it was saved with, none on a Sunday or holiday under the 100% option.

// The employee's contracted marks, as kept in the register.
struct Schedule {
    calc::TimeValue e1p, s1p, e2p, s2p;
};

// The four month totals a card keeps in its row.
struct StoredTotals {
    calc::TimeValue trab, extra, noturna, menor;
};

// A stored total text, "152:40:00" or "07:05" (hours of any length): its value; nothing for any
// other text.
std::optional<calc::TimeValue> totalTextValue(std::string_view text);

// A duration as "hh:mm", at least two hour digits ("152:40", "03:48"), rounded to the minute.
std::string hoursText(calc::TimeValue value);

// The value rounded to the nearest whole minute, half a minute up.
calc::TimeValue roundToMinute(calc::TimeValue value);

// Night hours counted in hours of 52 min 30 s: clock x 60 / 52.5, to the nearest minute.
calc::TimeValue reducedNightHours(calc::TimeValue clock);

struct DayPayroll {
    int day = 0;
    // The day's date is known: the card has a year and month, and the month has that day.
    bool dateKnown = false;
    std::optional<std::chrono::weekday> weekday;  // set when dateKnown
    std::string holidayName;                      // the date's holidays, empty when none
    bool restDay = false;                         // a Sunday or holiday
    calc::TimeValue ordinary, extra50, hours100, night, nightReduced, shortHours;
    std::vector<std::string> remarks;  // the alerts, each a sentence
};

struct PayrollTotals {
    calc::TimeValue ordinary, extra50, hours100, night, nightReduced, shortHours, dsr;
};

struct CardPayroll {
    // False for a card stored before its days were kept: no days, and the totals are the
    // card's stored totals as they are (none of the options apply).
    bool daysKept = true;
    // The card's year and month are known: weekdays, holidays, month counts, DSR.
    bool calendarKnown = false;
    int workingDays = 0;           // of the calendar month: Monday to Saturday less the holidays
    int restDays = 0;              // of the calendar month: Sundays and holidays, each date once
    std::vector<DayPayroll> days;  // in the card's order
    // Sums of the days, but nightReduced (reduced from the night total) and dsr.
    PayrollTotals totals;
    std::vector<std::string> notes;  // sentences for the summary: why figures are missing
};

// The payroll figures of one card. `month` is the card's month number (calc::monthOfName),
// none when its month text is not a month's name; `calendar` is built from the same options and
// the office's holidays; `schedule` is the employee's when the register has one; `stored` the
// card's row totals, used only when the card keeps no days. Never throws but for
// std::bad_alloc.
CardPayroll computePayroll(const calc::CardDays& card, std::optional<int> month,
                           const Options& options, const Calendar& calendar,
                           const std::optional<Schedule>& schedule = std::nullopt,
                           const StoredTotals& stored = {});

}  // namespace rules
