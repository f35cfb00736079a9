#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace rules {

// The days of the calendar that move with Easter and that an office may keep as holidays or
// not: Good Friday, kept by most calendars, and the optional days ("ponto facultativo").
enum class MovableDay { GoodFriday, CarnivalMonday, CarnivalTuesday, AshWednesday, CorpusChristi };

// The options of the payroll figures. Every option is off by default, and with all of them off
// the figures are exactly those of the day calculation as the card keeps them. The movable days
// only say which days the calendar holds: Good Friday on, the optional days off.
struct Options {
    bool sundaysAndHolidaysAt100 = false;  // hours on a Sunday or holiday in a column of their own
    bool dsrReflex = false;                // overtime reflected in the weekly rest's pay
    bool tolerance = false;                // small variations at the marks are no overtime
    bool nightExtension = false;           // a whole night extended past 05:00 stays night
    bool reducedNightHour = false;         // night hours also shown in hours of 52'30"
    bool alerts = false;                   // remarks on breaks, rest and long days

    bool goodFriday = true;
    bool carnivalMonday = false;
    bool carnivalTuesday = false;
    bool ashWednesday = false;
    bool corpusChristi = false;

    // Whether the calendar keeps a movable day as a holiday; setting it changes that.
    bool Keeps(MovableDay day) const;
    void SetKeeps(MovableDay day, bool keep);

    // Whether any option changes a figure (alerts and the calendar alone change none).
    bool ChangesFigures() const;

    bool operator==(const Options&) const = default;
};

// The options as one line of key=value pairs joined by ";", every key always written, values
// "1" or "0", in a fixed order: the form to store and to read back with optionsFromText.
std::string optionsText(const Options& options);

// The options of a text written by optionsText. A key that is missing, unknown or with a value
// other than "1" or "0" leaves that option at its default, so an older or newer text still
// reads; an empty text gives the defaults. Never throws but for std::bad_alloc.
Options optionsFromText(std::string_view text);

// The options in effect, in Portuguese for the payroll summary: one sentence naming each option
// that is on, with the holidays of the calendar when an option uses them, and
// `officeHolidays` the number of the office's own dates. With no option on, a sentence saying the
// hours are those of the card.
std::string describeOptions(const Options& options, std::size_t officeHolidays = 0);

}  // namespace rules
