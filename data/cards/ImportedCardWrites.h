#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "data/Value.h"
#include "data/cards/ClockImport.h"

namespace data {

// The writes of the cards a store makes whole itself, an import's cards and a stored card's
// correction, the same statements on both engines: each card's FICHA row, its CARTAO row and
// its CARTAO_DIA rows. Part of the card stores.

// One engine's connection inside the write transaction the store holds. Statements number their
// parameters $1, $2, ... in the order they appear, each once.
class CardTablesWriter {
  public:
    virtual ~CardTablesWriter() = default;
    // The highest stored card number; 0 when there is none. Throws EngineError.
    virtual std::int64_t HighestCard() = 0;
    // Runs a statement that writes. Throws EngineError.
    virtual void Execute(const std::string& sql, const std::vector<Value>& params) = 0;
    // Writes a card's days into CARTAO_DIA, one row each (the engine may send them in one
    // statement). Throws EngineError.
    virtual void InsertDays(std::int64_t controle, const std::vector<calc::StoredDay>& days);
};

// Writes the cards, each under the number of the card it replaces (kept among the deleted
// cards by the caller first) or under the next free numbers, in order, after removing what an
// earlier card of the number left beside FICHA. Returns the numbers given. `afterEachCard`,
// when set, runs after each card is written (for the tests). Throws EngineError; the caller's
// transaction is then to be rolled back.
std::vector<std::int64_t> writeImportedCards(CardTablesWriter& writer,
                                             const std::vector<ImportedCard>& cards,
                                             const std::function<void(std::size_t)>& afterEachCard);

// Writes one card under `controle`: its FICHA row (the columns of `row`), its CARTAO row (the
// row's number, name and month, the year and the CPF or PIS of `days`) and its days. Nothing
// may be stored under the number, in FICHA nor beside it (an import removes what an earlier card
// of the number left; a correction keeps the card it replaces among the deleted first). Throws
// EngineError; the caller's transaction is then to be rolled back.
void writeCard(CardTablesWriter& writer, std::int64_t controle, const calc::CardRow& row,
               const calc::CardDays& days);

// The stored text of a day's NSRs: "12,13,14,15".
std::string nsrText(const std::vector<std::int64_t>& nsrs);

}  // namespace data
