#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "calc/CardRow.h"
#include "print/CardWriter.h"
#include "print/Destination.h"

namespace print {

// The cards to print, read in order: the window hands its card query over, tests a list.
class CardSource {
public:
    virtual ~CardSource() = default;
    // True once past the last card.
    virtual bool AtEnd() = 0;
    // The card at the current position; only called while not AtEnd().
    virtual calc::CardRow Current() = 0;
    // Moves to the next card.
    virtual void Next() = 0;
};

// A CardSource over cards held in memory.
class CardList final : public CardSource {
public:
    explicit CardList(std::span<const calc::CardRow> cards) : cards_(cards) {}
    bool AtEnd() override { return position_ >= cards_.size(); }
    calc::CardRow Current() override { return cards_[position_]; }
    void Next() override { ++position_; }
    std::size_t Position() const { return position_; }

private:
    std::span<const calc::CardRow> cards_;
    std::size_t position_ = 0;
};

// Makes the writer of a printout for what its destination takes (kind), writing into sink,
// with the company name that heads every card.
using CardWriterFactory = std::function<std::unique_ptr<CardWriter>(
    DocumentKind kind, ByteSink sink, const std::optional<std::string>& nomeEmpresa)>;

// How a printout ended.
struct PrintoutReport {
    enum class Outcome {
        Printed,        // every card went out as one job (or there was no card)
        NotOpened,      // the destination could not be opened: nothing was sent
        FailedPartWay,  // the job failed after it was opened: nothing of it prints
    };
    Outcome outcome = Outcome::Printed;
    // Cards handed to the job: every card when it went out whole; when it failed part-way,
    // those before the failure, none of which prints.
    std::uint64_t cardsSent = 0;
    // The destination's own text for the failure.
    std::string failure;

    bool Complete() const { return outcome == Outcome::Printed; }
};

// Prints every card of cards, from its current position on, to the destination named by
// destination ("LPT1" or a network printer path) as ONE job, so that a printout of any length
// needs one place in the printer's queue: when there is a card, it opens the destination once,
// takes the writer that writers makes for what the destination takes, and sends every card
// through it (sendAsOneJob): a raw destination gets exactly the bytes of the cards printed one
// after another, three empty lines after every third card.
//
// With no card the destination is never opened. When it cannot be opened (the opener throws a
// std::exception) nothing is sent and cards stays where it was. When the job fails part-way the
// report says how many cards had been sent, the job is released unclosed, which cancels it, and
// cards stays on the card that failed. A failure of cards itself, or of writers, is not caught.
PrintoutReport printCards(CardSource& cards, const std::optional<std::string>& nomeEmpresa,
                          DestinationOpener& opener, const std::string& destination,
                          const CardWriterFactory& writers);

}  // namespace print
