#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "calc/CalcState.h"
#include "calc/TimeValue.h"

namespace calc {

struct HoursMinutes {
    std::int32_t hours = 0;
    std::int32_t minutes = 0;
};

// Splits a day value into whole hours and minutes through its "hh:mm:ss" text: whole days are
// dropped and the seconds are dropped, not rounded (7:59:59 gives 7 and 59).
HoursMinutes splitDayValue(TimeValue value);

// Files the calculated day under state.dia in the per-day arrays, category by category in the
// order extra, night, short, worked: each is split into its day parts, then copied into the
// day's entries. Then the day goes whole into state.savedDays: the daily hours and the four
// times it was calculated from, and the four results as the arrays now hold them; a day saved
// again replaces the earlier save. Throws std::out_of_range when dia is not 1 to 31; the
// categories filed before the failure keep their new entries, and savedDays is unchanged.
void saveDayIntoArrays(CalcState& state);

// Puts a stored card's days back into the working state as their saves filed them: each day's
// four results into its entries of the per-day arrays, and the days whole into
// state.savedDays, in place of whatever the state held of a card. Days outside 1 to 31 are
// left out.
void fileStoredDays(CalcState& state, std::span<const StoredDay> days);

// Takes a saved day out of the card being calculated: its entries of the per-day arrays go
// back to 0 and it leaves state.savedDays. A day that was not saved changes nothing. Throws
// std::out_of_range when day is not 1 to 31.
void takeOutDay(CalcState& state, int day);

// Sets the month totals to the sums of the per-day arrays, carries whole hours out of the
// minutes (in the order extra, night, short, worked) and writes the total texts.
void sumCardTotals(CalcState& state);

// The four stored totals, each "hours:minutes:00" from the texts that sumCardTotals wrote.
struct CardTotalTexts {
    std::string extra;    // T_EXTRA
    std::string noturna;  // T_HNOTURNA
    std::string trab;     // T_HDIURNA
    std::string menor;    // H_MENOR
};
CardTotalTexts cardTotalTexts(const CalcState& state);

// The four totals a card with these saved days stores: the days' results filed into the
// per-day arrays and summed as finalizing sums them. Days outside 1 to 31 are left out.
CardTotalTexts totalTextsOfDays(std::span<const StoredDay> days);

}  // namespace calc
