#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/EngineError.h"
#include "data/cards/CardDeletion.h"
#include "data/cards/DailyCheck.h"
#include "data/cards/DeletedCards.h"

namespace data {

class Query;
class Session;

// What the window asks of the stored cards, whichever engine holds them: the checks at start,
// the deletes and the clearing as the card list showed the cards, which move what they remove
// into the deleted cards (DeletedCards.h) in the same transaction, the deleted cards listed and
// brought back, and removed once their time is over, the finalized card stored with everything
// that belongs to it, and the looks at the database that keep the cards safe. One implementation
// per engine (the SQLite file, an office's server); the session's alias chooses it (openCardStore),
// so the window never learns which it is.
class CardStore {
  public:
    virtual ~CardStore() = default;

    // ---- At start

    struct StartCheck {
        enum class Outcome {
            Sound,    // the start goes on
            Damaged,  // the database is damaged: the start goes on, the operator was told
            Refused,  // the tables cannot hold the cards: the start ends here
        };
        Outcome outcome = Outcome::Sound;
        // What to tell the operator, lines separated by '\r'; "" when nothing. A sound
        // database may still come with a message (files beside it that cannot be written).
        std::string message;
    };
    // The looks at the tables that every start can afford, however many cards they hold: that
    // the database opens, that its tables have the columns (and the key) the program reads and
    // writes, and, for a file, that the files beside it can be written. A database that is
    // missing, locked or not allowed is left for the window to report when it opens its
    // tables. Throws EngineError when the server does not answer or refuses the login.
    virtual StartCheck CheckAtStart() = 0;

    // ---- The card list

    // Called just before a list of every card reads its rows, so that a clearing can tell
    // whether anything was written since. Never throws.
    virtual void ListAboutToBeRead() noexcept = 0;

    // Deletes the card the list showed, only if it is still stored as listed (ListedCard), in
    // one write transaction that keeps it, with everything stored with it, among the deleted
    // cards ("excluído", dated `now`, the local time of the machine's clock). Returns false,
    // deleting nothing, when the card is no longer stored as listed. Throws EngineError (a
    // locked or read-only database, a lost server, a table missing), nothing deleted.
    virtual bool DeleteAsListed(const ListedCard& card, std::chrono::local_seconds now) = 0;

    // Clears the cards of the list, in one write transaction that keeps them among the deleted
    // cards ("zerado", dated `now`); `beforeDeleting` runs just before that transaction. A card
    // stored or changed after the list was read (by another copy of the program) stays, and is
    // counted in ClearResult::kept. `listedNow` gives the cards as the list shows them at the
    // moment it is called; it is called only when the store cannot tell the list is every
    // stored card. Throws EngineError, nothing deleted.
    virtual ClearResult ClearAsListed(const std::function<std::vector<ListedCard>()>& listedNow,
                                      std::chrono::local_seconds now,
                                      const std::function<void()>& beforeDeleting) = 0;

    // ---- The deleted cards

    // The batches of deleted cards kept at `now` when they are kept `days` days, newest first,
    // and up to `limit` cards of one of them numbered above `after`, in number order: what the
    // list of deleted cards shows. Throw EngineError.
    virtual std::vector<DeletedBatch> DeletedBatches(std::chrono::local_seconds now, int days) = 0;
    virtual std::vector<DeletedCard> DeletedCardsOf(std::int64_t lote, std::int64_t after,
                                                    int limit) = 0;

    // Brings the chosen deleted cards back, with everything kept with them, in one write
    // transaction: each under its own number when no stored card has it, else the highest
    // stored number plus 1. A card another copy of the program brought back or removed meanwhile
    // is counted as absent. Throws EngineError, nothing brought back.
    virtual BringBackResult BringBack(const std::vector<BringBackChoice>& chosen) = 0;

    // Starts removing the deleted cards whose time is over at `now` (kept `days` days) off the
    // window's thread, through a connection of its own, in small transactions (DeletedCards.h's
    // purgeDeletedCards), so that no write of the window waits behind it; `done` runs on the
    // purge's thread at its end. Returns whether it started (not while one runs). Never throws.
    virtual bool StartPurge(std::chrono::local_seconds now, int days,
                            std::function<void(const PurgeOutcome&)> done) noexcept = 0;
    // Stops a purge still running and waits for it: what it removed stays removed, the rest
    // stays kept. Never throws.
    virtual void StopPurge() noexcept = 0;

    // ---- Finalizing

    // Stores the pending new card of `card` (the live card query, inserting) with everything
    // that belongs to it, in one transaction. Throws what Query::Post throws; the card then
    // stays pending and nothing of it is stored.
    virtual void StoreFinalized(Query& card) = 0;

    // ---- Keeping the database sound

    // After a write failed: when the database could be written but a file the engine keeps
    // beside it cannot, the operator's message saying which and what to do; else "". Never
    // throws.
    virtual std::string UnwritableFilesMessage() noexcept = 0;

    // Starts the once-a-day look at the database beside the window (DailyCheck) when it is due
    // at `now` and the engine has one: `done` runs on the check's thread at its end. Returns
    // whether it started. Nothing of the window waits for it. Never throws.
    virtual bool StartDailyCheck(std::chrono::local_seconds now,
                                 std::function<void(const DailyCheck::Outcome&)> done) noexcept = 0;
    // Stops a daily check still running and waits for it; it leaves nothing half-made. Never
    // throws.
    virtual void StopDailyCheck() noexcept = 0;
    // The operator's message for a database the daily check found damaged, with the way back.
    virtual std::string DamagedDatabaseMessage(const std::string& problem) = 0;
};

// The card store of the database an alias of the session stands for: the server its data
// folder's servidor.conf names, else its SQLite file; `keep` is how many backups of a file are
// kept. Throws EngineError as Session::Connect does.
std::unique_ptr<CardStore> openCardStore(Session& session, const std::string& alias, int keep);

}  // namespace data
