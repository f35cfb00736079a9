#pragma once

#include <optional>
#include <string>

#include "print/CardWriter.h"

namespace print {

// The printout for a dot-matrix printer: each card's 21 lines as Windows-1252 bytes (cardLayout)
// and three empty lines after every third card, handed to the sink card by card. The bytes are
// exactly those of the cards printed one after another.
class RawCardWriter final : public CardWriter {
public:
    RawCardWriter(ByteSink sink, std::optional<std::string> nomeEmpresa);

    // Throws what the sink throws, and std::runtime_error when the Windows-1252 conversion is
    // missing.
    void AddCard(const calc::CardRow& row) override;
    // A raw printout has no ending of its own: nothing is written. Never throws.
    void Finish() override {}

private:
    ByteSink sink_;
    std::optional<std::string> nomeEmpresa_;
    std::string bytes_;
};

}  // namespace print
