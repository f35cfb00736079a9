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
// The locks, in the one order every writer takes them, so that no two writers ever wait for
// each other (a wait goes one way only, to a lock taken earlier in the order or held by a
// transaction that waits for nothing):
//
//   1. the deleted cards' lock, lockDeletedCards: the first lock of every transaction that
//      keeps or brings back cards (a delete, a correction, an import, a clearing, a bringing
//      back, each step of the purge), taken before it reads or locks any card, so that two
//      computers never give two batches one number and such transactions take turns whole;
//   2. the card rows it compares (SELECT ... FOR UPDATE), then, for an import or a bringing
//      back, the card table's SHARE ROW EXCLUSIVE lock; for a clearing of every card, the
//      change counter's row instead (SELECT ... FOR UPDATE of dalvek_versoes);
//   3. its writes: FICHA's trigger takes the change counter's row as the transaction's first
//      statement on FICHA starts, before any card's row (ServerSchema.cpp); a bringing back,
//      holding the card table's lock, may first clear the tables beside FICHA of what no card
//      owns.
//
// A finalize, which keeps nothing, takes the card table's ROW EXCLUSIVE lock as its INSERT
// starts, then the counter's row, then the rows beside its card. A writer of the deleted cards
// waits for a finalize only at the card table's lock (2) or the counter's row (3), and the
// finalize, which holds them, waits for nothing it holds; nor does the purge, which takes 1
// and writes only the kept tables. The copy to a server (ServerCopy.cpp) locks exclusao before
// FICHA too.
namespace data {

// Takes the deleted cards' lock for the rest of the transaction (LOCK TABLE exclusao IN SHARE
// ROW EXCLUSIVE MODE), waiting at most the connection's lock wait. Taking it again does nothing.
void lockDeletedCards(pg::PgConnection& server);

// keepCards of DeletedCards.h on the server, in one statement; the caller took the deleted
// cards' lock first and locked the cards' rows.
std::int64_t keepCards(pg::PgDatabase& database, const std::vector<std::int64_t>& controles,
                       DeletionReason reason, std::chrono::local_seconds now);

// keepEveryCard of DeletedCards.h on the server: every stored card moved with INSERT ... SELECT
// and the plain DELETE of FICHA, its years and days each in one statement (DELETE ... RETURNING
// into the kept table); no batch when no card is stored. The caller took the deleted cards'
// lock, then the change counter's row, and found no change since the list was read: no other
// transaction changes FICHA until this one ends. Returns how many cards were kept.
std::int64_t keepEveryCard(pg::PgDatabase& database, DeletionReason reason,
                           std::chrono::local_seconds now);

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
