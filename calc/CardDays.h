#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calc/CardRow.h"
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

// Files a saved day among `days` (ascending by day, each day once): a day already there is
// replaced, any other goes into its place in the order.
void fileDay(std::vector<StoredDay>& days, StoredDay day);

// The NSRs of a day from the clock as the table keeps them: decimal numbers separated by
// commas ("17,18,19,20"); and back, nothing for any other text. Never throw beyond
// std::bad_alloc.
std::string nsrText(const std::vector<std::int64_t>& nsrs);
std::optional<std::vector<std::int64_t>> nsrsOfText(std::string_view text);

// Why these days cannot be kept with their card, as a sentence; "" when they can: every day
// 1 to 31, ascending and once, every time a time of day (0 to 23:59:59), a year 1 to 9999, a
// CPF/PIS of nothing or 11 digits, and NSRs (only on a day from the clock) whose text fits
// the table's 60 characters. Never throws beyond std::bad_alloc.
std::string cardDaysProblem(const CardDays& days);

// Whether kept days are those a card's row was finalized from: the days saved in the row
// (those with extra or night hours) are exactly these, each with the same extra and night
// hours to the minute, and the days' results add up to the row's four totals. Days left by an
// earlier card under the same number, name and month (deleted by a copy of the program that
// did not know of them) fail it: the card then counts as stored without its days.
bool daysAgreeWithRow(const CardDays& days, const CardRow& row);

}  // namespace calc
