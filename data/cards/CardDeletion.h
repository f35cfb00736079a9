#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "calc/Checksum.h"
#include "data/Value.h"

namespace data {

class Connection;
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
// Every card stored in a database (a backup of it, say), as a list of them all would show it.
// Throws EngineError.
std::vector<ListedCard> storedCards(Connection& connection);

// The database as one connection found it just before a list of cards was read through it:
// whether anything is written to it later, through this connection or any other, can then be
// told without reading the list again.
struct ReadStamp {
    std::weak_ptr<Connection> connection;
    std::int64_t dataVersion = 0;   // changes when another connection commits
    std::int64_t totalChanges = 0;  // the rows this connection itself has changed
};
// Throws EngineError when the database cannot be read.
ReadStamp readStamp(const std::shared_ptr<Connection>& connection);
// Whether nothing has been written to the database since the stamp was taken: false also when
// `connection` is not the one that took it. Throws EngineError.
bool unchangedSince(Connection& connection, const ReadStamp& stamp);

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

// Clears the cards of a list read after `stamp` was taken, in one write transaction: when
// nothing has been written to the database since, every card, with one plain DELETE (SQLite's
// quick way to empty a table, which reads no row); else only the cards that `listed` gives (it
// is asked inside the transaction) that are still stored as listed, as clearListedCards does.
// Throws EngineError (a locked or read-only database), nothing deleted.
ClearResult clearCardsAsListed(Connection& connection, const ReadStamp& stamp,
                               const std::function<std::vector<ListedCard>()>& listed);

}  // namespace data
