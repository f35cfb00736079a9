#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "data/cards/DeletedCards.h"

namespace data::pg {
class PgConnection;
class PgDatabase;
}  // namespace data::pg

// The deleted cards on an office's server (DeletedCards.h): the same tables, the same rules, the
// same results as on the SQLite file. Every function runs on the database's one connection
// (PgDatabase::Server), inside a transaction the caller holds (PgTransaction) unless it says
// otherwise. Throws PgError as the connection's statements do, or EngineError.
//
// The writers of the deleted cards take turns through one lock of the transaction,
// lockDeletedCards, so that two computers never give two batches one number: it is the first
// lock each takes on the cards after their reads (SELECT ... FOR UPDATE), before any write
// to FICHA, so that no two of them ever wait for each other.
namespace data {

// Takes the deleted cards' lock for the rest of the transaction (LOCK TABLE exclusao IN SHARE
// ROW EXCLUSIVE MODE), waiting at most the connection's lock wait. Taking it again does nothing.
void lockDeletedCards(pg::PgConnection& server);

// keepCards of DeletedCards.h on the server, in one statement after the lock.
std::int64_t keepCards(pg::PgDatabase& database, const std::vector<std::int64_t>& controles,
                       DeletionReason reason, std::chrono::local_seconds now);

std::vector<DeletedBatch> keptBatches(pg::PgConnection& server, std::chrono::local_seconds now,
                                      int days);
std::vector<DeletedCard> keptCardsOf(pg::PgConnection& server, std::int64_t lote,
                                     std::int64_t after, int limit);

// bringBack of DeletedCards.h: takes the deleted cards' lock, then keeps other computers from
// storing cards until the transaction ends (LOCK TABLE ficha IN SHARE ROW EXCLUSIVE MODE), so
// that a number given here is not given at the same moment elsewhere; a handful of statements
// for each batch, whatever the number of cards.
BringBackResult bringBack(pg::PgDatabase& database, const std::vector<BringBackChoice>& chosen);

// purgeDeletedCards of DeletedCards.h through a connection of its own to the server
// `conninfo` names, each small transaction under the deleted cards' lock. Never throws.
PurgeOutcome purgeDeletedCards(const std::string& conninfo, std::chrono::local_seconds now,
                               int days, const PurgePace& pace = {});

}  // namespace data
