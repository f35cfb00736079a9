#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "calc/CardDays.h"
#include "calc/TimeValue.h"

namespace calc {

// One entry per day of the month, indexed by the day number 1 to 31.
class DayArray {
public:
    static constexpr int kDays = 31;

    // Throws std::out_of_range for a day outside 1 to 31.
    std::int32_t& operator[](int day) { return entries_.at(index(day)); }
    std::int32_t operator[](int day) const { return entries_.at(index(day)); }

    void Clear() { entries_.fill(0); }
    std::int64_t Sum() const;

private:
    // A day below 1 wraps to a huge index, which at() refuses like one above 31.
    static std::size_t index(int day) { return static_cast<std::size_t>(day - 1); }
    std::array<std::int32_t, kDays> entries_{};
};

// The working state of the calculation page: the day being calculated, its results split into
// hours and minutes, the per-day arrays of the pending card and the month totals with their
// texts. Never stored; the card row is its persistent counterpart.
struct CalcState {
    // Day values.
    std::uint8_t dia = 0;
    TimeValue e1p, s1p, e2p, s2p;
    TimeValue hdiaria;
    TimeValue periodo1, periodo2;
    TimeValue htrab, hnoturna, hextra, hmenor;
    TimeValue noturna1p, noturna2p;

    // Day parts, written by saving a day.
    std::int32_t extraH = 0, extraM = 0;
    std::int32_t noturnaH = 0, noturnaM = 0;
    std::int32_t trabH = 0, trabM = 0;
    std::int32_t menorH = 0, menorM = 0;

    // Per-day arrays of the pending card.
    DayArray diasTrabH, diasTrabM;
    DayArray diasExtraH, diasExtraM;
    DayArray diasNoturnaH, diasNoturnaM;
    DayArray diasMenorH, diasMenorM;

    // Beside the per-day arrays, each saved day whole: its inputs and the four results the
    // arrays hold for it, ascending by day, a day saved twice once (saveDayIntoArrays).
    std::vector<StoredDay> savedDays;
    // False when days were filed without their inputs (a card continued from a draft written
    // before the days were kept): such a card is stored without its days.
    bool savedDaysComplete = true;

    // Month totals and their texts, set by finalizing.
    std::int32_t totTrabH = 0, totTrabM = 0;
    std::int32_t totExtraH = 0, totExtraM = 0;
    std::int32_t totNoturnaH = 0, totNoturnaM = 0;
    std::int32_t totMenorH = 0, totMenorM = 0;
    std::string txtTrabH, txtTrabM;
    std::string txtExtraH, txtExtraM;
    std::string txtNoturnaH, txtNoturnaM;
    std::string txtMenorH, txtMenorM;

    // Clears the inputs and results of the day: hextra, hnoturna, htrab and the four times.
    void ResetDayValues();
    // Clears the day parts, the per-day arrays and the saved days, the month totals and their
    // texts.
    void ResetCardTotals();
};

}  // namespace calc
