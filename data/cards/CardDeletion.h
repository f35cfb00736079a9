#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "calc/CardDraft.h"
#include "calc/Checksum.h"
#include "data/Value.h"

namespace data {

class Query;

// What identifies a card as a list showed it: its number, and a fingerprint of every value of
// its row as it was read. Card numbers are given again (the highest plus 1), so the number
// alone may name another card by the time the operator's answer comes.
struct ListedCard {
    std::int64_t controle = 0;
    std::uint64_t fingerprint = 0;
    bool operator==(const ListedCard&) const = default;
};

// The fingerprint of a row, fed its columns in order: the same for the same values read the
// same way (Query::ValueAt, or the engine's own statements).
class CardFingerprint {
  public:
    void Add(std::string_view column, const Value& value);
    std::uint64_t Sum() const { return sum_.Value(); }

  private:
    calc::Checksum sum_;
};

// A card as a list shows it: row `row` of `list` (0-based), every value as the list reads it.
// Throws EngineError for a row that is not there.
ListedCard listedCardAt(const Query& list, int row);
// Every card of the list, in its order.
std::vector<ListedCard> listedCards(const Query& list);

// Whether a card row, read column by column through `value` (by the column's name, in any
// case), is the card a draft describes: its name and month, and each day's DIA, H_EXTRA and
// H_NOTURNA as the draft saved them (times "hh:mm:ss"), the days not saved without extra or
// night hours. Never throws but for what `value` throws.
bool isDraftsCard(const calc::CardDraft& draft,
                  const std::function<Value(const std::string& column)>& value);

// What a clearing did (CardStore::ClearAsListed).
struct ClearResult {
    int deleted = 0;  // the listed cards removed
    int kept = 0;     // the cards left: stored, or changed, after the list was read
};

}  // namespace data
