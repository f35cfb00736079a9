#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "calc/CardDays.h"
#include "calc/TimeValue.h"
#include "timeclock/AfdReader.h"

namespace timeclock {

// From an employee's punches to the days of the card. Each employee's punches are taken in
// time order. A punch at the same minute as the punch before it, or the minute after, is a
// duplicate: left out and noted (three taps in a row keep only the first). A journey runs from
// a punch until the rest after one of its exits (an even-numbered punch of the journey) reaches
// `journeyGapHours`, so a night shift that ends after midnight stays on the day it began, and a
// period worked without a punched break stays whole however long the rest between journeys is
// set. Between an entry and its exit the journey goes on for up to `maxPeriodHours`: a punch
// later than that begins a journey of its own, the entry before it taken for one whose exit
// was never punched. The journeys that begin on the same date are that date's day, and its
// punches 1 to 4 are the entry and exit of its two periods. A day of an odd number of punches
// ("marcação ímpar"), or of more than four ("mais de dois períodos"), is kept aside for the
// operator to correct, and noted.

struct PairingOptions {
    int journeyGapHours = 6;  // the rest that ends a journey: 1 to 24
    int maxPeriodHours = 16;  // the longest period between an entry and its exit: 1 to 24
};

enum class DayStatus {
    Paired,              // 2 or 4 punches: one or two periods
    OddPunches,          // "marcação ímpar"
    MoreThanTwoPeriods,  // "mais de dois períodos"
};

// What a day keeps of each of its punches.
struct DayPunch {
    std::int64_t nsr = 0;
    std::int64_t line = 0;  // the file's line
    LocalMinutes when;
    bool operator==(const DayPunch&) const = default;
};

// A day's punches. Up to four are kept in place, as nearly every day has them, so a day asks
// for no memory of its own; a day of more keeps them all in a list.
class DayPunches {
  public:
    using value_type = DayPunch;
    using const_iterator = const DayPunch*;

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const DayPunch* begin() const { return size_ <= kInPlace ? inPlace_.data() : more_.data(); }
    const DayPunch* end() const { return begin() + size_; }
    const DayPunch& operator[](std::size_t i) const { return begin()[i]; }
    const DayPunch& front() const { return *begin(); }
    const DayPunch& back() const { return end()[-1]; }

    void push_back(const DayPunch& punch) {
        if (size_ < kInPlace) {
            inPlace_[size_++] = punch;
            return;
        }
        if (size_ == kInPlace) {
            more_.assign(inPlace_.begin(), inPlace_.end());
        }
        more_.push_back(punch);
        ++size_;
    }

    bool operator==(const DayPunches& o) const {
        return std::equal(begin(), end(), o.begin(), o.end());
    }

  private:
    static constexpr std::size_t kInPlace = 4;
    std::array<DayPunch, kInPlace> inPlace_{};
    std::vector<DayPunch> more_;  // every punch, once there are more than four
    std::size_t size_ = 0;
};

struct PunchedDay {
    std::string key;  // the employee's CPF or PIS, 11 digits
    Date date;        // the date its first journey began
    // In time order (punches of the same minute in the order of the list), duplicates left out.
    DayPunches punches;
    DayStatus status = DayStatus::Paired;
    // Paired days: the times of day of punches 1 to 4; a day of one period has 00:00 as its
    // second period's entry and exit, which the day calculation reads as an empty period.
    calc::TimeValue e1p, s1p, e2p, s2p;
};

// One line of the import's report about an employee's day: a duplicate left out, or a day kept
// aside. `text` is one Portuguese sentence that names the date, not the employee.
struct PairingNote {
    std::string key;
    Date date;
    std::int64_t line = 0;  // the file's line of the punch concerned (a day: its first punch)
    std::string text;
};

struct Pairing {
    std::vector<PunchedDay> days;    // by employee key, then date; every status
    std::vector<PairingNote> notes;  // by employee key, then time
};

// Pairs the punches of every employee in them, in any order. Throws std::invalid_argument when
// journeyGapHours or maxPeriodHours is outside 1 to 24; otherwise only std::bad_alloc.
Pairing pairPunches(std::span<const Punch> punches, const PairingOptions& options = {});

struct EmployeeMonth {
    std::string key;
    int year = 0;
    int month = 0;  // 1 to 12
    bool operator==(const EmployeeMonth&) const = default;
};

// The months that hold an employee's days, of every status: one card each. By key, then month.
// Never throws beyond std::bad_alloc.
std::vector<EmployeeMonth> monthsWithPunches(const Pairing& pairing);

// The stored day of a paired day: the program's own day calculation over its four times and
// the contracted daily hours, with the short-day question answered Yes (a short day is filed
// short), then split into hours and minutes as saving a typed day does; from the clock, with
// the NSRs of its punches. Throws std::invalid_argument for a day that is not Paired.
calc::StoredDay storedDay(const PunchedDay& day, calc::TimeValue diaria);

}  // namespace timeclock
