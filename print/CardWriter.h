#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "calc/CardRow.h"

namespace print {

// Where a printout's document goes, piece by piece: a print job, a file, a buffer. A sink
// reports a failure by throwing a std::exception with a readable text.
using ByteSink = std::function<void(std::string_view bytes)>;

// Writes the cards of one printout, in order, as one document: the printer's own bytes or pages
// the program draws itself. Each card goes out as it is added, so a printout of any length never
// needs all of its cards at once.
class CardWriter {
public:
    virtual ~CardWriter() = default;

    // Adds the next card. Throws what the sink throws (the card then counts as not written, and
    // the document is not to be used any more).
    virtual void AddCard(const calc::CardRow& row) = 0;
    // Ends the document; nothing is added afterwards. Throws what the sink throws.
    virtual void Finish() = 0;

    // The cards added so far without a failure.
    std::uint64_t CardsWritten() const { return cardsWritten_; }

protected:
    std::uint64_t cardsWritten_ = 0;
};

}  // namespace print
