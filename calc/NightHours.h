#pragma once

#include "calc/CalcState.h"
#include "calc/TimeValue.h"

namespace calc {

// The night hours of one working period: the part of it that lies inside the night window,
// 22:00 to 05:00 of the next morning, of any night it touches. An exit earlier than the entry
// ends on the next day; an exit equal to the entry is an empty period. No side effects.
TimeValue NightHoursOfPeriod(TimeValue entry, TimeValue exit);

// The night step of a day calculation: hnoturna receives the night hours of both periods,
// through the working values noturna1p and noturna2p, which end at 00:00.
void NightStep(CalcState& state);

}  // namespace calc
