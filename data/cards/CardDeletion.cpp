/*
 * Tells whether a card row is still the one seen earlier, in two ways: by a checksum over its
 * column names and values, and by comparing it with a draft's name, month and days. A list row
 * becomes a number plus a fingerprint by feeding its fields in the query's order. Two fingerprints
 * compare usefully only when the same columns were fed in the same order, read as the same types
 * of value. Nothing here writes to the database.
 */
#include "data/cards/CardDeletion.h"

#include <cctype>
#include <charconv>
#include <optional>
#include <string>
#include <vector>

#include "calc/TimeText.h"

#include "data/EngineError.h"
#include "data/Query.h"
#include "data/sqlite/SqlText.h"

namespace data {

// Every part with its length or an end mark, so that no two rows read alike. Fed piece by
// piece, with no text made on the way: a card has some 130 columns, and a delete compares one.
void CardFingerprint::Add(std::string_view column, const Value& value) {
    // Lowered so that the case an engine spells a column in does not change the sum. The unsigned
    // cast matters: std::tolower is undefined for negative characters.
    for (const char c : column) {
        const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        sum_.Add(std::string_view(&lower, 1));
    }
    // The length must be given: built from the bare literal, the view would be empty and no end
    // mark fed.
    sum_.Add(std::string_view("\0", 1));
    char number[24];
    // The tag keeps types apart: the integer 5 is fed as "i5", the text "5" as "t1:5".
    if (std::holds_alternative<std::int64_t>(value)) {
        sum_.Add("i");
        const auto end =
            std::to_chars(number, number + sizeof number, std::get<std::int64_t>(value)).ptr;
        sum_.Add(std::string_view(number, static_cast<std::size_t>(end - number)));
    } else if (std::holds_alternative<std::string>(value)) {
        const std::string& text = std::get<std::string>(value);
        sum_.Add("t");
        const auto end = std::to_chars(number, number + sizeof number, text.size()).ptr;
        sum_.Add(std::string_view(number, static_cast<std::size_t>(end - number)));
        sum_.Add(":");
        sum_.Add(text);
    } else {
        // Null differs from an empty text, which is fed as "t0:".
        sum_.Add("n");
    }
    sum_.Add("\x1E");
}

ListedCard listedCardAt(const Query& list, int row) {
    ListedCard card;
    CardFingerprint fingerprint;
    for (int f = 0; f < list.FieldCount(); ++f) {
        const std::string& name = list.FieldDefAt(f).name;
        const Value value = list.ValueAt(row, f);
        fingerprint.Add(name, value);
        // The number stays 0 when the list has no integer CONTROLE.
        if (equalsIgnoreCase(name, "CONTROLE") && std::holds_alternative<std::int64_t>(value)) {
            card.controle = std::get<std::int64_t>(value);
        }
    }
    card.fingerprint = fingerprint.Sum();
    return card;
}

std::vector<ListedCard> listedCards(const Query& list) {
    std::vector<ListedCard> cards;
    cards.reserve(static_cast<std::size_t>(list.RecordCount()));
    for (int row = 0; row < list.RecordCount(); ++row) {
        cards.push_back(listedCardAt(list, row));
    }
    return cards;
}

bool isDraftsCard(const calc::CardDraft& draft,
                  const std::function<Value(const std::string& column)>& value) {
    const auto text = [](const Value& v) -> std::optional<std::string> {
        if (const auto* s = std::get_if<std::string>(&v)) {
            return *s;
        }
        return std::nullopt;
    };
    if (text(value("NOME")) != draft.nome || text(value("MES")) != draft.mes) {
        return false;
    }
    // Indexed by day number, so slot 0 stays unused; of two drafts of one day, the later counts.
    std::vector<const calc::DraftDay*> saved(calc::DayArray::kDays + 1, nullptr);
    for (const calc::DraftDay& day : draft.days) {
        if (day.day >= 1 && day.day <= calc::DayArray::kDays) {
            saved[static_cast<std::size_t>(day.day)] = &day;
        }
    }
    for (int d = 1; d <= calc::DayArray::kDays; ++d) {
        const std::string n = std::to_string(d);
        const std::optional<std::string> extra = text(value("H_EXTRA" + n));
        const std::optional<std::string> noturna = text(value("H_NOTURNA" + n));
        const calc::DraftDay* day = saved[static_cast<std::size_t>(d)];
        if (day == nullptr) {
            // DIA is not compared here, since finalizedRow numbers the unsaved days too.
            if (extra || noturna) {
                return false;
            }
            continue;
        }
        const Value dia = value("DIA" + n);
        if (!std::holds_alternative<std::int64_t>(dia) || std::get<std::int64_t>(dia) != d ||
            extra != calc::formatHHMMSS(day->extra) || noturna != calc::formatHHMMSS(day->noturna)) {
            return false;
        }
    }
    return true;
}

}  // namespace data
