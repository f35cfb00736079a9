/*
 * Splits the day results into hours and minutes, files them in the per-day arrays, and adds the
 * arrays up into the card's totals and their texts. The arrays are the source: totals and texts
 * are derived from them, so after any change to the days sumCardTotals must run before
 * cardTotalTexts is read. saveDayIntoArrays, fileStoredDays and takeOutDay also keep savedDays in
 * step with the arrays. totalTextsOfDays runs the same steps on a state of its own.
 */
#include "calc/CardSums.h"

#include "calc/TimeText.h"

namespace calc {

namespace {

// Expects two decimal digits at `at` and checks neither them nor the length.
std::int32_t twoDigits(const std::string& text, std::size_t at) {
    return (text[at] - '0') * 10 + (text[at + 1] - '0');
}

// `day` is used as an index without a check, so the caller must make sure it is 1 to 31.
void fileCategory(TimeValue value, std::int32_t& partH, std::int32_t& partM, DayArray& daysH,
                  DayArray& daysM, int day) {
    const HoursMinutes split = splitDayValue(value);
    partH = split.hours;
    partM = split.minutes;
    daysH[day] = partH;
    daysM[day] = partM;
}

void sumCategory(const DayArray& daysH, const DayArray& daysM, std::int32_t& totH,
                 std::int32_t& totM) {
    totH = static_cast<std::int32_t>(daysH.Sum());
    totM = static_cast<std::int32_t>(daysM.Sum());
}

// Moves whole hours out of the minutes: 15 hours and 75 minutes become 16 and 15.
void carry(std::int32_t& totH, std::int32_t& totM) {
    if (totM >= 60) {
        totH += totM / 60;
        totM %= 60;
    }
}

// Pads to at least two digits and cuts nothing: 5 gives "05", 120 gives "120".
std::string withLeadingZero(std::int32_t value) {
    std::string text = std::to_string(value);
    return text.size() == 1 ? "0" + text : text;
}

void texts(std::int32_t totH, std::int32_t totM, std::string& txtH, std::string& txtM) {
    txtM = totM == 0 ? "00" : withLeadingZero(totM);
    txtH = withLeadingZero(totH);
}

}  // namespace

// Takes the hours from position 0 and the minutes from position 3 of the HH:MM:SS text; the
// seconds are left out.
HoursMinutes splitDayValue(TimeValue value) {
    const std::string text = formatHHMMSS(value);
    return {twoDigits(text, 0), twoDigits(text, 3)};
}

void saveDayIntoArrays(CalcState& s) {
    const int d = s.dia;
    fileCategory(s.hextra, s.extraH, s.extraM, s.diasExtraH, s.diasExtraM, d);
    fileCategory(s.hnoturna, s.noturnaH, s.noturnaM, s.diasNoturnaH, s.diasNoturnaM, d);
    fileCategory(s.hmenor, s.menorH, s.menorM, s.diasMenorH, s.diasMenorM, d);
    fileCategory(s.htrab, s.trabH, s.trabM, s.diasTrabH, s.diasTrabM, d);
    StoredDay day;
    day.day = d;
    day.diaria = s.hdiaria;
    day.e1p = s.e1p;
    day.s1p = s.s1p;
    day.e2p = s.e2p;
    day.s2p = s.s2p;
    // Built from the arrays just filed and not from s.htrab and the others, so the stored results
    // equal what the totals add up.
    day.trab = TimeValue::FromHMS(s.diasTrabH[d], s.diasTrabM[d]);
    day.noturna = TimeValue::FromHMS(s.diasNoturnaH[d], s.diasNoturnaM[d]);
    day.extra = TimeValue::FromHMS(s.diasExtraH[d], s.diasExtraM[d]);
    day.menor = TimeValue::FromHMS(s.diasMenorH[d], s.diasMenorM[d]);
    fileDay(s.savedDays, std::move(day));
}

// `days` must not be a view of s.savedDays, which is cleared before the loop reads it. The totals
// are left as they were.
void fileStoredDays(CalcState& s, std::span<const StoredDay> days) {
    for (DayArray* a : {&s.diasTrabH, &s.diasTrabM, &s.diasExtraH, &s.diasExtraM, &s.diasNoturnaH,
                        &s.diasNoturnaM, &s.diasMenorH, &s.diasMenorM}) {
        a->Clear();
    }
    s.savedDays.clear();
    for (const StoredDay& day : days) {
        if (day.day < 1 || day.day > DayArray::kDays) {
            continue;
        }
        // Scratch variables: the day parts in the state belong to the day on the page and are not
        // touched.
        std::int32_t h = 0, m = 0;
        fileCategory(day.extra, h, m, s.diasExtraH, s.diasExtraM, day.day);
        fileCategory(day.noturna, h, m, s.diasNoturnaH, s.diasNoturnaM, day.day);
        fileCategory(day.menor, h, m, s.diasMenorH, s.diasMenorM, day.day);
        fileCategory(day.trab, h, m, s.diasTrabH, s.diasTrabM, day.day);
        fileDay(s.savedDays, day);
    }
    s.savedDaysComplete = true;
}

// `day` must be 1 to 31. Totals and texts still include the day until sumCardTotals runs.
void takeOutDay(CalcState& s, int day) {
    for (DayArray* a : {&s.diasTrabH, &s.diasTrabM, &s.diasExtraH, &s.diasExtraM, &s.diasNoturnaH,
                        &s.diasNoturnaM, &s.diasMenorH, &s.diasMenorM}) {
        (*a)[day] = 0;
    }
    std::erase_if(s.savedDays, [day](const StoredDay& d) { return d.day == day; });
}

// The order matters: sum, carry, then texts. Each run overwrites the earlier totals, so it can be
// repeated. Days of 07:45 and 08:30 sum to 15 and 75, carry to 16 and 15, and give "16" and "15".
void sumCardTotals(CalcState& s) {
    sumCategory(s.diasTrabH, s.diasTrabM, s.totTrabH, s.totTrabM);
    sumCategory(s.diasExtraH, s.diasExtraM, s.totExtraH, s.totExtraM);
    sumCategory(s.diasNoturnaH, s.diasNoturnaM, s.totNoturnaH, s.totNoturnaM);
    sumCategory(s.diasMenorH, s.diasMenorM, s.totMenorH, s.totMenorM);

    carry(s.totExtraH, s.totExtraM);
    carry(s.totNoturnaH, s.totNoturnaM);
    carry(s.totMenorH, s.totMenorM);
    carry(s.totTrabH, s.totTrabM);

    texts(s.totExtraH, s.totExtraM, s.txtExtraH, s.txtExtraM);
    texts(s.totNoturnaH, s.totNoturnaM, s.txtNoturnaH, s.txtNoturnaM);
    texts(s.totMenorH, s.totMenorM, s.txtMenorH, s.txtMenorM);
    texts(s.totTrabH, s.totTrabM, s.txtTrabH, s.txtTrabM);
}

// The hours may pass 24 or 99, as in "120:05:00"; the seconds are fixed at "00".
CardTotalTexts cardTotalTexts(const CalcState& s) {
    auto total = [](const std::string& h, const std::string& m) { return h + ":" + m + ":00"; };
    return {total(s.txtExtraH, s.txtExtraM), total(s.txtNoturnaH, s.txtNoturnaM),
            total(s.txtTrabH, s.txtTrabM), total(s.txtMenorH, s.txtMenorM)};
}

CardTotalTexts totalTextsOfDays(std::span<const StoredDay> days) {
    CalcState s;
    for (const StoredDay& day : days) {
        if (day.day < 1 || day.day > DayArray::kDays) {
            continue;
        }
        fileCategory(day.extra, s.extraH, s.extraM, s.diasExtraH, s.diasExtraM, day.day);
        fileCategory(day.noturna, s.noturnaH, s.noturnaM, s.diasNoturnaH, s.diasNoturnaM, day.day);
        fileCategory(day.menor, s.menorH, s.menorM, s.diasMenorH, s.diasMenorM, day.day);
        fileCategory(day.trab, s.trabH, s.trabM, s.diasTrabH, s.diasTrabM, day.day);
    }
    sumCardTotals(s);
    return cardTotalTexts(s);
}

}  // namespace calc
