#pragma once

#include <functional>

#include "calc/CalcState.h"
#include "calc/TimeValue.h"

namespace calc {

// The length of one period: exit − entry, or, when the exit is earlier than the entry, the
// period runs past midnight and lasts (24:00 − entry) + exit. Equal times give 00:00.
TimeValue PeriodLength(TimeValue entry, TimeValue exit);

// Computes one day into the state: stores the daily hours and the four times, the period
// lengths, the worked, extra and short hours and, for a completed day, the night hours.
// When the periods fall short of the daily hours, `ask` is called once (the operator's
// Yes/No); a No stops there, leaving htrab at the sum of the periods and hextra, hmenor and
// hnoturna at 00:00. Returns whether the day was completed. Never throws.
bool CalculateDay(CalcState& state, TimeValue hdiaria, TimeValue e1p, TimeValue s1p,
                  TimeValue e2p, TimeValue s2p, const std::function<bool()>& ask);

}  // namespace calc
