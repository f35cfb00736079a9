#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calc/CalcState.h"
#include "calc/TimeValue.h"

namespace calc {

// A day saved into the pending card, as its row holds it: DIA<day> = day, and the day's extra
// and night hours in H_EXTRA<day> and H_NOTURNA<day>.
struct DraftDay {
    int day = 0;  // 1 to 31
    TimeValue extra;
    TimeValue noturna;
    bool operator==(const DraftDay&) const = default;
};

// The calculation page's texts as they stood after the last save: the daily hours, the four
// times as typed, and the day's results as shown.
struct DraftTexts {
    std::string diaria, e1p, s1p, e2p, s2p;
    std::string htrab, noturna, extra, hmenor;
    bool operator==(const DraftTexts&) const = default;
};

// What makes a pending card the correction of a stored card rather than a new card: the card
// it corrects, the fingerprint of that card's row as it was read when the correction began
// (data::ListedCard), and what the correction keeps of it beside the row (its year and
// employee).
struct DraftCorrection {
    std::int64_t controle = 0;
    std::uint64_t fingerprint = 0;
    std::optional<int> year;
    std::string cpfPis;
    bool operator==(const DraftCorrection&) const = default;
};

// Everything that puts the calculation page back as it was after the last "&Salvar Calculos":
// the pending card (its number, name and month, and the days saved into its row), the page's
// texts and the working state with its per-day arrays and its saved days whole (a day from the
// time clock with its origin and NSRs), and, for a correction, the card it corrects.
struct CardDraft {
    std::string database;  // the database file whose card this is
    std::int64_t controle = 0;
    std::string nome;
    std::string mes;
    std::vector<DraftDay> days;  // ascending, each day once
    DraftTexts texts;
    CalcState state;
    std::optional<DraftCorrection> correction;  // nothing for a new card
};

// The draft as the text of its file: a first line naming the format, one "name=value" line
// for each part, and a last line with a checksum of all the others.
std::string formatCardDraft(const CardDraft& draft);

// The draft a file's text holds; nothing for a text that is not a whole draft of this format
// (another file, a damaged or cut one, a value out of its range), with the reason in `why`.
// Drafts of the formats before are read too: one of the second format is a new card whose
// saved days are all typed; one of the first, written before the saved days were kept whole,
// has no saved days, and when its card has days saved, state.savedDaysComplete is false (the
// card is then stored without its days). Never throws.
std::optional<CardDraft> parseCardDraft(std::string_view text, std::string* why = nullptr);

}  // namespace calc
