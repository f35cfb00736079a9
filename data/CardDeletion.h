#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "calc/Checksum.h"
#include "data/Value.h"

namespace data {

class Connection;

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

// Deletes the card the list showed, only if it is still stored as it was listed: its number
// and every value, compared and deleted in one write transaction, so no other copy of the
// program can change it in between. Returns false, deleting nothing, when that card is no
// longer stored as listed (deleted, changed, or another card stored under its number). Throws
// EngineError (a locked or read-only database), with nothing deleted.
bool deleteCardAsListed(Connection& connection, const ListedCard& card);

struct ClearResult {
    int deleted = 0;  // the listed cards removed
    int kept = 0;     // the cards left: stored, or changed, after the list was read
};

// Deletes every listed card still stored as it was listed, in one write transaction; a card
// stored or changed since the list was read (by another copy of the program) stays, and is
// counted in `kept`. Throws EngineError (a locked or read-only database), nothing deleted.
ClearResult clearListedCards(Connection& connection, const std::vector<ListedCard>& cards);

}  // namespace data
