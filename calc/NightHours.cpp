#include "calc/NightHours.h"

#include <algorithm>

#include "calc/DayCalculation.h"
#include "calc/TimeText.h"

namespace calc {

TimeValue NightHoursOfPeriod(TimeValue entry, TimeValue exit) {
    static const TimeValue windowStart = constantTime("22:00");
    static const TimeValue windowEnd = constantTime("05:00");
    static const TimeValue day = endOfDay();

    // The period on a line of seconds that starts at the midnight before its entry.
    const std::int64_t from = entry.Seconds();
    const std::int64_t to = from + PeriodLength(entry, exit).Seconds();

    // A period lasts less than a day, so the nights that can touch it are the one that
    // ends on the morning of its first day, and those that start on its first and second day.
    std::int64_t night = 0;
    for (int n = -1; n <= 1; ++n) {
        const std::int64_t start = n * day.Seconds() + windowStart.Seconds();
        const std::int64_t end = (n + 1) * day.Seconds() + windowEnd.Seconds();
        night += std::max<std::int64_t>(0, std::min(to, end) - std::max(from, start));
    }
    return TimeValue::FromSeconds(night);
}

void NightStep(CalcState& state) {
    state.noturna1p += NightHoursOfPeriod(state.e1p, state.s1p);
    state.noturna2p += NightHoursOfPeriod(state.e2p, state.s2p);
    state.hnoturna += state.noturna1p + state.noturna2p;
    state.noturna1p = TimeValue();
    state.noturna2p = TimeValue();
}

}  // namespace calc
