#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "print/CardRow.h"
#include "print/Destination.h"

namespace print {

// The cards to print, read in order: the window hands its card query over, tests a list.
class CardSource {
public:
    virtual ~CardSource() = default;
    // True once past the last card.
    virtual bool AtEnd() = 0;
    // The card at the current position; only called while not AtEnd().
    virtual CardRow Current() = 0;
    // Moves to the next card.
    virtual void Next() = 0;
};

// A CardSource over cards held in memory.
class CardList final : public CardSource {
public:
    explicit CardList(std::span<const CardRow> cards) : cards_(cards) {}
    bool AtEnd() override { return position_ >= cards_.size(); }
    CardRow Current() override { return cards_[position_]; }
    void Next() override { ++position_; }
    std::size_t Position() const { return position_; }

private:
    std::span<const CardRow> cards_;
    std::size_t position_ = 0;
};

// How a printout ended.
struct PrintoutReport {
    // Cards written in full (each opened, written and closed).
    std::uint64_t cardsPrinted = 0;
    // The number (from 1) of the card whose destination could not be opened; nothing when
    // every card was printed.
    std::optional<std::uint64_t> openFailedAtCard;
    // The opener's own text for that failure.
    std::string openFailure;

    bool Complete() const { return !openFailedAtCard; }
};

// Prints every card of cards, from its current position on, to the destination named by
// destination ("LPT1" or a network printer path): for each card it counts the card (the count
// never wraps), opens the destination as a new stream, writes the card's 21 lines, after every
// third card three empty lines, and closes the destination, then moves cards to the next card.
//
// When the destination cannot be opened (the opener throws a std::exception) the printout
// stops there: the report names that card, cards stays on it, and the cards before it have
// been written in full. A failing write or close, and a failure of cards, is not caught and
// leaves through the exception; the destination is then released without being closed.
PrintoutReport printCards(CardSource& cards, const std::optional<std::string>& nomeEmpresa,
                          DestinationOpener& opener, const std::string& destination);

}  // namespace print
