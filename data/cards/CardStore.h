#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "calc/CardDraft.h"
#include "calc/CardDays.h"
#include "data/EngineError.h"
#include "data/cards/CardCorrection.h"
#include "data/cards/CardDeletion.h"
#include "data/cards/ClockImport.h"
#include "data/cards/DailyCheck.h"
#include "data/cards/StoredCards.h"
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
    // whether anything was written since, and the list whether to read them again. Never
    // throws.
    virtual void ListAboutToBeRead() noexcept = 0;

    // Whether the stored cards may have changed since the list last read them: another copy of
    // the program (or this one, through another query) stored, corrected or deleted a card. A
    // look cheap enough for every tick of the clock: the file's data version, the server's
    // change counter. Never waits for a server that does not answer: while it is lost it is
    // looked for beside the window, and false is returned until it answers again (a server
    // restarted meanwhile); false too when the list was never read, or when the store cannot
    // tell (a server whose tables count no changes). Never throws.
    virtual bool CardsChangedSinceTheList() noexcept = 0;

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
    // For the tests: runs inside the transaction of a delete, a clearing or a bringing back,
    // its writes done, just before it commits.
    std::function<void()> BeforeCommitting;
    // For the tests: runs inside the transaction of a delete or a correction once the card is
    // found stored as listed, with every lock it takes before writing, before anything is
    // written.
    std::function<void()> AfterLockingTheCard;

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
    // that belongs to it, in one transaction: with `days`, its year, employee and saved days,
    // kept beside it (CARTAO, CARTAO_DIA) under its number, name and month; without them, the
    // card is stored as before days were kept. Whatever an earlier card of its number left
    // there is replaced, or removed. A card number taken meanwhile fails as Query::Post's key
    // taken, so that the card can take the next one; the days then follow it. Throws what
    // Query::Post throws, and EngineError (worded) for days that cannot be kept
    // (calc::cardDaysProblem); the card then stays pending and nothing of it is stored. A card
    // without a number keeps no days.
    virtual void StoreFinalized(Query& card, const std::optional<calc::CardDays>& days) = 0;

    // ---- Correcting a stored card

    // The stored card the list showed, with its days, read at one moment, while it is still
    // stored as listed (ListedCard); nothing when it is not (deleted or changed by another copy
    // of the program, or another card stored under its number since). Throws EngineError.
    virtual std::optional<StoredCard> CardAsListed(const ListedCard& card) = 0;

    // Replaces a stored card by its correction, in one write transaction, only while the card
    // is still stored as it was read when the correction began (CorrectedCard::opened): the
    // card as it was goes among the deleted cards ("corrigido", dated `now`) with everything
    // stored with it, and the corrected card takes its number, its FICHA row with its year,
    // employee and days beside it. Returns false, writing nothing, when the card is no longer
    // stored so (another copy deleted or corrected it). Throws EngineError, nothing written:
    // worded for days that cannot be kept (calc::cardDaysProblem).
    virtual bool StoreCorrected(const CorrectedCard& card, std::chrono::local_seconds now) = 0;
    // For the tests: runs inside the correction's transaction once the corrected card is
    // written.
    std::function<void()> AfterCorrectedCard;

    // ---- The stored cards' days

    // The days kept for the stored card numbered `controle`, while they belong to it
    // (StoredCard::days); nothing for a card stored before its days were kept, or no card.
    // Throws EngineError.
    virtual std::optional<calc::CardDays> StoredDays(std::int64_t controle) = 0;

    // A reader of the stored cards and their days through a connection of its own
    // (StoredCardReader), for work off the window's thread; it connects at its first use. Never
    // throws beyond std::bad_alloc.
    virtual std::unique_ptr<StoredCardReader> OpenReader() = 0;

    // Whether the card a draft describes is stored already: a card numbered as the draft or
    // later (a number taken meanwhile makes the finalize take the next one; a correction keeps
    // the number of the card it corrects, so only that number counts for its draft) with the
    // draft's name and month and its saved days, each with its extra and night hours, and no
    // other day with any. A kill or a power loss between the finalize and the draft's removal
    // leaves such a draft. Throws EngineError when the cards cannot be read.
    virtual bool HoldsDraftsCard(const calc::CardDraft& draft) = 0;

    // ---- The import of a time clock's file

    // Stores the cards of an import (ClockImport.h) in one write transaction: all of them or,
    // on any failure, none. A card that replaces a stored card (ImportedCard::replaces) keeps
    // that card first among the deleted cards ("substituído na importação", dated `now`) and
    // takes its number; the others take the next free numbers, in order. Beside each FICHA row
    // go its CARTAO row (the year, the CPF or PIS) and its CARTAO_DIA rows (from the clock, with
    // their NSRs), replacing whatever an earlier card of the number left there. Returns the
    // numbers given, in the cards' order. Throws EngineError, nothing stored.
    virtual std::vector<std::int64_t> StoreImportedCards(const std::vector<ImportedCard>& cards,
                                                         std::chrono::local_seconds now) = 0;
    // For the tests: runs inside the import's transaction after each card is written.
    std::function<void(std::size_t card)> AfterEachImportedCard;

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
