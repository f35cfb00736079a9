#pragma once

#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "calc/CardDays.h"
#include "calc/CardRow.h"

namespace data {

// A stored card as the time sheet and the files read it: its number, its FICHA row, and what
// is kept beside it.
struct StoredCard {
    std::int64_t controle = 0;
    calc::CardRow row;
    // The card's year, employee and saved days (CARTAO and CARTAO_DIA), while they belong to
    // this row: the card-level row has the row's number, name and month, and the days are those
    // the row was finalized from (calc::daysAgreeWithRow). Nothing for a card stored before its
    // days were kept, or one whose number last belonged to another card.
    std::optional<calc::CardDays> days;
};

// The stored cards with their days, read through a connection of its own, made at its first
// use: for work off the window's thread, which must not touch the window's queries. Used by one
// thread at a time. Each call reads in one short transaction of its own, so a card and its days
// are always of one moment, and a copy of the program writing meanwhile waits a moment at most.
class StoredCardReader {
  public:
    static constexpr std::int64_t kFromTheFirst = std::numeric_limits<std::int64_t>::min();

    virtual ~StoredCardReader() = default;

    // The company name of the company row; nothing when there is no row or it has no name.
    // Throws EngineError (the database cannot be read, the server does not answer).
    virtual std::optional<std::string> CompanyName() = 0;
    // How many cards are stored. Throws EngineError.
    virtual std::int64_t CountCards() = 0;
    // The stored cards numbered above `after`, in number order, at most `limit` of them; from
    // the first with kFromTheFirst. Throws EngineError.
    virtual std::vector<StoredCard> CardsAfter(std::int64_t after, int limit) = 0;
    // The card stored under a number; nothing when there is none. Throws EngineError.
    virtual std::optional<StoredCard> Card(std::int64_t controle) = 0;
};

// The days of stored cards asked for in number order, as a file of every card goes through
// them: read a window of cards at a time through a reader, so that a file of any size costs a
// few reads rather than one for each card.
class DaysInNumberOrder {
  public:
    explicit DaysInNumberOrder(std::unique_ptr<StoredCardReader> reader, int window = 256);

    // The days kept for the card numbered `controle`, when they are those that `row` (the card
    // as the caller read it) was finalized from (calc::daysAgreeWithRow); nothing otherwise.
    // The numbers asked for go up; a lower one than the last finds nothing. Throws EngineError.
    std::optional<calc::CardDays> Of(std::int64_t controle, const calc::CardRow& row);

  private:
    std::unique_ptr<StoredCardReader> reader_;
    int window_;
    std::deque<StoredCard> read_;
    std::int64_t after_ = StoredCardReader::kFromTheFirst;
    bool atEnd_ = false;
};

}  // namespace data
