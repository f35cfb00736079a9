#pragma once

#include <optional>
#include <string>
#include <vector>

#include "calc/CardRow.h"
#include "tests/support/RawDatabase.h"

namespace testsupport {

// Stores a card with its number straight into FICHA, every column the printout and the files
// read bound from the row (null where the row has no value). Throws std::runtime_error.
void storeCard(RawDatabase& db, int controle, const calc::CardRow& row);

// Stores cards numbered 1, 2, ... in one transaction.
void storeCards(RawDatabase& db, const std::vector<calc::CardRow>& rows);

// Makes name the only company record.
void storeCompany(RawDatabase& db, const std::string& name);

// Cards told apart by their names ("<prefix> 1", "<prefix> 2", ...), otherwise the finalized
// card of the golden printouts.
std::vector<calc::CardRow> numberedCards(int count, const std::string& prefix = "Funcionário");

// The bytes of cards printed one after another, as the dot-matrix printout lays them out:
// each card's lines, and three empty lines after every third.
std::string printedOneByOne(const std::vector<calc::CardRow>& rows,
                            const std::optional<std::string>& nomeEmpresa);

}  // namespace testsupport
