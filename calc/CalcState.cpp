/*
 * Sums per-day entries and resets the calculation state at two levels, the day and the whole card.
 * Neither reset calls the other, so clearing a card leaves the day's times alone.
 */
#include "calc/CalcState.h"

namespace calc {

std::int64_t DayArray::Sum() const {
    // 64 bits wide, so 31 entries of 32 bits cannot overflow it.
    std::int64_t sum = 0;
    for (auto v : entries_) {
        sum += v;
    }
    return sum;
}

void CalcState::ResetDayValues() {
    // hdiaria, hmenor and the periods keep their values.
    hextra = hnoturna = htrab = TimeValue();
    e1p = s1p = e2p = s2p = TimeValue();
}

void CalcState::ResetCardTotals() {
    extraH = extraM = noturnaH = noturnaM = trabH = trabM = menorH = menorM = 0;
    for (DayArray* a : {&diasTrabH, &diasTrabM, &diasExtraH, &diasExtraM, &diasNoturnaH,
                        &diasNoturnaM, &diasMenorH, &diasMenorM}) {
        a->Clear();
    }
    savedDays.clear();
    savedDaysComplete = true;
    totTrabH = totTrabM = totExtraH = totExtraM = 0;
    totNoturnaH = totNoturnaM = totMenorH = totMenorM = 0;
    for (std::string* t : {&txtTrabH, &txtTrabM, &txtExtraH, &txtExtraM, &txtNoturnaH,
                           &txtNoturnaM, &txtMenorH, &txtMenorM}) {
        t->clear();
    }
}

}  // namespace calc
