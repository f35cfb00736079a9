#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "calc/TimeValue.h"

namespace calc {

// Where a stored day came from: typed by the operator on the calculation page, or paired from
// the punches of the office's time clock.
enum class DayOrigin { Typed, Clock };

// One saved day of a card, as "&Salvar Calculos" filed it: the inputs of the day calculation
// and its four results. The results are what the per-day arrays hold, whole hours and minutes
// of the day value as a time of day (a value of 24 hours or more keeps what remains after
// whole days), so they add up to the card's stored totals.
struct StoredDay {
    int day = 0;  // 1 to 31
    TimeValue diaria;                     // the contracted daily hours
    TimeValue e1p, s1p, e2p, s2p;         // entry and exit of the two periods, as times of day
    TimeValue trab, noturna, extra, menor;  // worked, night, extra and short hours
    DayOrigin origin = DayOrigin::Typed;
    std::vector<std::int64_t> nsrs;  // a day from the clock: its punches' NSRs, in order
    bool operator==(const StoredDay&) const = default;
};

// What a stored card keeps beside its FICHA row: the year of its month, the employee it
// belongs to, and its saved days.
struct CardDays {
    std::optional<int> year;  // none for a month text that is not a month's name
    std::string cpfPis;       // the employee's CPF or PIS, 11 digits; empty when not known
    std::vector<StoredDay> days;  // ascending by day, each day once
    bool operator==(const CardDays&) const = default;
};

}  // namespace calc
