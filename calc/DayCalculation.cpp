/*
 * Works out a day's worked, extra, short and night hours from its two periods and keeps them in
 * CalcState. CalculateDay measures the periods, compares their sum with the daily hours, and
 * leaves the night hours to NightStep at the end.
 */
#include "calc/DayCalculation.h"

#include "calc/NightHours.h"
#include "calc/TimeText.h"

namespace calc {

TimeValue PeriodLength(TimeValue entry, TimeValue exit) {
    if (exit >= entry) {
        return exit - entry;
    }
    // 22:00 to 06:00 gives 2 h + 6 h = 8 h.
    return (endOfDay() - entry) + exit;
}

bool CalculateDay(CalcState& state, TimeValue hdiaria, TimeValue e1p, TimeValue s1p,
                  TimeValue e2p, TimeValue s2p, const std::function<bool()>& ask) {
    state.hdiaria = hdiaria;
    state.e1p = e1p;
    state.e2p = e2p;
    state.s1p = s1p;
    state.s2p = s2p;

    state.periodo1 = PeriodLength(state.e1p, state.s1p);
    state.periodo2 = PeriodLength(state.e2p, state.s2p);

    state.htrab = state.periodo1 + state.periodo2;
    // NightStep adds to hnoturna, so it must start at zero.
    state.hnoturna = TimeValue();
    state.hmenor = TimeValue();

    if (state.htrab >= state.hdiaria) {
        state.hextra = state.htrab - state.hdiaria;
    } else {
        state.hextra = TimeValue();
        if (!ask()) {
            return false;
        }
        state.hmenor = state.hdiaria - state.htrab;
    }

    // Worked hours exclude the extra: 9:30 against 8:00 leaves 8:00 worked and 1:30 extra.
    state.htrab = state.htrab - state.hextra;
    NightStep(state);
    return true;
}

}  // namespace calc
