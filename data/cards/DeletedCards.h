#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace data {

class Connection;

// The deleted cards: what a deletion, a clearing, a correction or an import's replacement takes
// out of the stored cards moves, in the same transaction, into tables of its own beside them
// (data/added-tables.sql): one EXCLUSAO row for each such removal (its batch, LOTE, with when and
// why), and each card removed with everything stored with it — its FICHA row in FICHA_EXCLUIDA,
// its CARTAO row in CARTAO_EXCLUIDO, its CARTAO_DIA rows in CARTAO_DIA_EXCLUIDO — under that
// batch. A card is thus always either stored or among the deleted, never both, never neither,
// until it is brought back or its time is over (the purge below).
//
// This header holds what both engines share and the SQLite file's functions; the server's are
// in PgDeletedCards.h, with the same names and the same rules.

// Why cards were removed, as EXCLUSAO.MOTIVO holds it.
enum class DeletionReason {
    Deleted,    // "excluído": "Excluir Funcionário"
    Cleared,    // "zerado": "Zerar Funcionários"
    Corrected,  // "corrigido": a stored card replaced by its correction
    Replaced,   // "substituído na importação": a stored card replaced by an import's card
};
// The stored text of a reason. Never throws.
const char* reasonText(DeletionReason reason);

// The time of a removal as EXCLUSAO.EXCLUIDA_EM holds it: the machine's local time,
// "AAAA-MM-DD hh:mm:ss", which sorts as the times do.
std::string deletionTimeText(std::chrono::local_seconds time);

// The oldest EXCLUIDA_EM still kept at `now` when cards are kept `days` days: a batch dated
// before it is over. A batch dated after `now` (by a clock that ran ahead) is not: it counts as
// just deleted.
std::string keptSinceText(std::chrono::local_seconds now, int days);

// The columns of a kept table that hold its source table's values, in the kept table's order:
// every column of `keptTable` ("FICHA_EXCLUIDA", ...) in the program's schema but LOTE.
const std::vector<std::string>& keptColumns(std::string_view keptTable);

// One removal whose cards are still kept, as the list of deleted cards shows it.
struct DeletedBatch {
    std::int64_t lote = 0;
    std::string excluidaEm;  // "AAAA-MM-DD hh:mm:ss"
    std::string motivo;      // reasonText of its reason (or whatever another version wrote)
    std::int64_t cards = 0;  // how many of its cards are still kept
    bool operator==(const DeletedBatch&) const = default;
};

// One kept card of a batch: its number when it was removed, its name and its month.
struct DeletedCard {
    std::int64_t lote = 0;
    std::int64_t controle = 0;
    std::string nome;
    std::string mes;
    bool operator==(const DeletedCard&) const = default;
};

// The cards of one batch to bring back: every card still kept but `cards` (`all`), or only
// `cards`. `excluidaEm` is the batch's time as it was listed: a batch number given again to a
// later removal (after the listed one's time was over) is never taken for it.
struct BringBackChoice {
    std::int64_t lote = 0;
    std::string excluidaEm;
    bool all = false;
    std::vector<std::int64_t> cards;
};

// What bringing back did. Each card brought back takes its own number when no stored card
// has it, else the highest stored number plus 1.
struct BroughtBack {
    std::string nome;
    std::string mes;
    std::int64_t from = 0;  // its number among the deleted
    std::int64_t to = 0;    // the number it was stored under; 0: it was no longer kept
};
struct BringBackResult {
    static constexpr std::size_t kTold = 30;
    // The cards in the order they were brought back (batches in the order chosen, each in
    // number order), the first kTold of them, the ones no longer kept among them.
    std::vector<BroughtBack> told;
    std::int64_t brought = 0;     // the cards stored again
    std::int64_t renumbered = 0;  // of them, those stored under another number
    std::int64_t absent = 0;      // the cards chosen that were no longer kept
};

// What a purge removed.
struct PurgeOutcome {
    std::int64_t batches = 0;  // whole batches removed
    std::int64_t rows = 0;     // rows removed from the three tables of kept cards
    bool stopped = false;      // asked to stop before the end
    std::string failure;       // why it ended early, in Portuguese; "" when it did not
};

// How a purge goes about it: at most `rowsPerTransaction` rows in each of its transactions,
// then `pause` before the next, so that a write of the window, which waits at most a second
// for the database, is never kept waiting behind it; it ends early once `stop` is set.
struct PurgePace {
    const std::atomic<bool>* stop = nullptr;
    int rowsPerTransaction = 500;
    std::chrono::milliseconds pause{100};
    // For the tests: runs on the purge's thread after each of its transactions has committed.
    std::function<void()> afterEachCommit;

    // What each engine's purge does between its transactions: tells the tests one committed,
    // looks whether it was asked to stop, waits `pause` (less when asked to stop).
    void Committed() const;
    bool Stopped() const;
    void Rest() const;
};

// A purge on a thread of its own: `work` runs there with a flag that asks it to stop, then
// `done` with its outcome.
class PurgeRun {
  public:
    PurgeRun(std::function<PurgeOutcome(const std::atomic<bool>& stop)> work,
             std::function<void(const PurgeOutcome&)> done);
    // Stops the purge and waits for its thread.
    ~PurgeRun();
    PurgeRun(const PurgeRun&) = delete;
    PurgeRun& operator=(const PurgeRun&) = delete;

    bool Ended() const { return ended_; }

  private:
    std::atomic<bool> stop_{false};
    std::atomic<bool> ended_{false};
    std::thread thread_;
};

// Starts `work` as the purge of `slot` (PurgeRun), unless one still runs there. Returns whether
// it started: false while one runs, or when no thread could be had (the next start purges).
// Never throws.
bool startPurgeIn(std::unique_ptr<PurgeRun>& slot,
                  std::function<PurgeOutcome(const std::atomic<bool>& stop)> work,
                  std::function<void(const PurgeOutcome&)> done) noexcept;

// ---- The SQLite file ---------------------------------------------------------------------

// Moves the stored cards numbered `controles` (those that are stored; the others are passed
// over) into the deleted cards as one batch dated `now`, with the reason, and removes them
// from FICHA, CARTAO and CARTAO_DIA, inside the write transaction (Transaction.h) the caller
// holds on `connection`: the caller's commit keeps and removes them together, its rollback
// leaves both as they were. A caller that replaces a card (a correction, an import) stores
// the new one under the same number afterwards, in the same transaction. Returns the batch's
// number, or 0 when none of the cards was stored (no batch is made). Throws EngineError (the
// caller's transaction is then to be rolled back).
std::int64_t keepCards(Connection& connection, const std::vector<std::int64_t>& controles,
                       DeletionReason reason, std::chrono::local_seconds now);

// The same for every stored card, with one INSERT ... SELECT into each table of kept cards
// and the plain DELETE of each table of stored cards (SQLite's quick way to empty a table).
// Returns how many cards were kept (0: no batch made).
std::int64_t keepEveryCard(Connection& connection, DeletionReason reason,
                           std::chrono::local_seconds now);

// The batches kept at `now` when cards are kept `days` days, newest first. Throws EngineError.
std::vector<DeletedBatch> keptBatches(Connection& connection, std::chrono::local_seconds now,
                                      int days);
// Up to `limit` cards of a batch numbered above `after`, in number order. Throws EngineError.
std::vector<DeletedCard> keptCardsOf(Connection& connection, std::int64_t lote, std::int64_t after,
                                     int limit);

// Brings the chosen cards back into the stored cards with everything kept with them, and takes
// them out of the deleted cards (a batch left without cards goes too), inside the write
// transaction the caller holds. A card no longer kept (brought back or removed meanwhile by
// another copy of the program) is counted as absent. Throws EngineError.
BringBackResult bringBack(Connection& connection, const std::vector<BringBackChoice>& chosen);

// Removes, through a connection of its own to the database file, the batches whose time is over
// at `now` (kept `days` days) with their rows, in small transactions paced by `pace`; a batch
// dated after `now` is dated `now` instead, so that it counts as just deleted and is kept its
// whole time from then. Its rows go before its EXCLUSAO row, so a batch number is never given
// again while rows of it are kept. Never throws: a failure ends it early, with what it removed
// until then kept removed.
PurgeOutcome purgeDeletedCards(const std::filesystem::path& database,
                               std::chrono::local_seconds now, int days,
                               const PurgePace& pace = {});

}  // namespace data
