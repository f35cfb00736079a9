#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "calc/CardDays.h"
#include "data/Rows.h"
#include "data/cards/StoredCards.h"

namespace data {

// The tables kept beside FICHA for each stored card, CARTAO (its year and employee, with the
// number, name and month of the row it belongs to) and CARTAO_DIA (its saved days), as both
// engines read and write them: the statements are the same, and one engine's connection runs
// them (TablesAccess). Part of the card stores; what a later correction of a stored card reads
// and replaces goes through here too.

// One engine's connection as the code below uses it. Statements number their parameters $1,
// $2, ... in the order they first appear.
class TablesAccess {
  public:
    virtual ~TablesAccess() = default;

    struct Result {
        std::vector<std::string> columns;  // as the engine names them
        std::vector<Row> rows;             // times as "hh:mm:ss", integers as integers
    };
    // Runs a statement that reads. Throws EngineError.
    virtual Result Select(const std::string& sql, const std::vector<Value>& params) = 0;
    // Runs a statement that writes, inside the caller's transaction. Throws EngineError.
    virtual void Execute(const std::string& sql, const std::vector<Value>& params) = 0;
    // Writes the days of a card into CARTAO_DIA, which has none of them: one row per day, in
    // the columns of dayColumns() (the engine may send them in one statement). Throws
    // EngineError.
    virtual void InsertDays(std::int64_t controle, const std::vector<calc::StoredDay>& days) = 0;
};

// The columns of a day's row, in the order dayValues gives them: "CONTROLE", "DIA", "HDIARIA",
// ... "NSR".
const std::vector<std::string>& dayColumns();
// A day's row as the table keeps it: ORIGEM 'digitado' or 'relogio', NSR the NSRs as text
// (null for a typed day).
Row dayValues(std::int64_t controle, const calc::StoredDay& day);

// Replaces what is kept beside the card numbered `controle` (rows left by an earlier card of
// the number included) by `days`, under the name and month of its FICHA row, inside the
// caller's write transaction. Throws EngineError, also (before writing anything) for days that
// cannot be kept (calc::cardDaysProblem): worded, and never as a key already taken, so that a
// finalize never takes such a failure for a number taken meanwhile.
void replaceCardDays(TablesAccess& access, std::int64_t controle,
                     const std::optional<std::string>& nome, const std::optional<std::string>& mes,
                     const calc::CardDays& days);

// Removes what is kept beside the card numbered `controle`, inside the caller's write
// transaction. Throws EngineError.
void removeCardDays(TablesAccess& access, std::int64_t controle);

// The stored cards numbered above `after` (from the first when it is below every 32-bit number;
// or, with `only`, the one numbered so), in number order, at most `limit`, each with its days
// while they belong to it (StoredCard::days).
// Runs its reads in the caller's transaction. Throws EngineError.
std::vector<StoredCard> readStoredCards(TablesAccess& access, std::int64_t after, int limit,
                                        std::optional<std::int64_t> only = std::nullopt);

// The days kept for the card numbered `controle`, while they belong to its FICHA row; nothing
// otherwise, or when no card has the number. Throws EngineError.
std::optional<calc::CardDays> readCardDays(TablesAccess& access, std::int64_t controle);

// The company row's name; how many cards there are. Throw EngineError.
std::optional<std::string> readCompanyName(TablesAccess& access);
std::int64_t countStoredCards(TablesAccess& access);

// A StoredCardReader whose every read goes through the functions above, over the tables of one
// read transaction that the engine's reader opens for it (InReadTransaction).
class TablesCardReader : public StoredCardReader {
  public:
    std::optional<std::string> CompanyName() final;
    std::int64_t CountCards() final;
    std::vector<StoredCard> CardsAfter(std::int64_t after, int limit) final;
    std::optional<StoredCard> Card(std::int64_t controle) final;

  protected:
    // Runs `reading` over the tables in a read transaction of its own, which sees them as of
    // one moment. Throws EngineError.
    virtual void InReadTransaction(const std::function<void(TablesAccess&)>& reading) = 0;
};

}  // namespace data
