// Fuzzes the draft reader with any bytes: it may only accept or refuse, and whatever it accepts
// must be a draft that it writes back and reads again the same.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "calc/CardDraft.h"

namespace {

void check(bool ok) {
    if (!ok) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto draft = calc::parseCardDraft(text);
    if (draft) {
        check(draft->controle >= 1);
        for (int d = 1; d <= calc::DayArray::kDays; ++d) {
            check(draft->state.diasTrabH[d] >= 0 && draft->state.diasTrabH[d] <= 23);
            check(draft->state.diasMenorM[d] >= 0 && draft->state.diasMenorM[d] <= 59);
        }
        int previous = 0;
        for (const calc::StoredDay& day : draft->state.savedDays) {
            check(day.day > previous && day.day <= calc::DayArray::kDays);
            check(day.e1p.Seconds() >= 0 && day.e1p.Seconds() < calc::TimeValue::kSecondsPerDay);
            previous = day.day;
        }
        // A draft of the first format keeps no day whole; one of the first two formats is a
        // new card of typed days.
        const bool format1 = text.starts_with("Sistema Dalvek: rascunho de cartão, formato 1\n");
        const bool format2 = text.starts_with("Sistema Dalvek: rascunho de cartão, formato 2\n");
        check(!format1 || draft->state.savedDays.empty());
        if (format1 || format2) {
            check(!draft->correction);
            for (const calc::StoredDay& day : draft->state.savedDays) {
                check(day.origin == calc::DayOrigin::Typed && day.nsrs.empty());
            }
        }
        // A correction is of the draft's own card.
        check(!draft->correction || draft->correction->controle == draft->controle);
        const std::string again = calc::formatCardDraft(*draft);
        const auto reread = calc::parseCardDraft(again);
        check(reread && calc::formatCardDraft(*reread) == again);
    }
    return 0;
}
