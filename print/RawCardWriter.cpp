/*
 * Lays each card out in one reused buffer and passes it to the sink in a single call.
 */
#include "print/RawCardWriter.h"

#include <utility>

#include "print/CardLayout.h"

namespace print {

RawCardWriter::RawCardWriter(ByteSink sink, std::optional<std::string> nomeEmpresa)
    : sink_(std::move(sink)), nomeEmpresa_(std::move(nomeEmpresa)) {}

void RawCardWriter::AddCard(const calc::CardRow& row) {
    bytes_.clear();
    appendCardLayout(bytes_, row, nomeEmpresa_);
    // cardsWritten_ does not count this card yet: with 2 written, 3 % 3 is 0 and the empty lines
    // follow.
    if (endsGroup(cardsWritten_ + 1)) {
        for (int i = 0; i < kLinesAfterGroup; ++i) {
            bytes_ += kLineEnd;
        }
    }
    sink_(bytes_);
    ++cardsWritten_;
}

}  // namespace print
