#pragma once

#include <vector>

#include "data/cards/CardDeletion.h"

namespace data::pg {

class PgDatabase;

// The deletes as listed of CardDeletion.h on a server: the stored card is read with its row
// locked (SELECT ... FOR UPDATE) and compared with what the list showed, number and fingerprint
// of every value as the program reads it, then deleted, in one transaction; so no other computer
// changes it in between.

// Returns false, deleting nothing, when the card is no longer stored as listed. Throws
// EngineError (a locked row, a lost connection), nothing deleted.
bool deleteCardAsListed(PgDatabase& database, const ListedCard& card);

// Deletes every listed card still stored as listed; the other stored cards stay and are counted
// in `kept`. Throws EngineError, nothing deleted.
ClearResult clearListedCards(PgDatabase& database, const std::vector<ListedCard>& cards);

}  // namespace data::pg
