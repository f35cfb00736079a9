#pragma once

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>

#include "data/cards/CardStore.h"

namespace data::pg {
class PgConnection;
class PgDatabase;
}  // namespace data::pg

namespace data {

// The cards on an office's server. A deletion reads the stored card with its row locked
// (SELECT ... FOR UPDATE), compares it with what the list showed and moves it into the deleted
// cards (PgDeletedCards.h), in one transaction, so no other computer changes it in between. A
// clearing moves every card at once while the card table's change counter says nothing was
// written since the list was read, else compares each as a deletion does. The server is looked
// after and backed up on the server (pg_dump): no file of the cards is kept on this computer, and
// there is no daily check.
class PgCardStore final : public CardStore {
  public:
    // `dataFolder` holds the servidor.conf that names the server.
    PgCardStore(std::shared_ptr<pg::PgDatabase> database, std::filesystem::path dataFolder);
    ~PgCardStore() override;

    StartCheck CheckAtStart() override;
    void ListAboutToBeRead() noexcept override;
    bool CardsChangedSinceTheList() noexcept override;
    bool DeleteAsListed(const ListedCard& card, std::chrono::local_seconds now) override;
    ClearResult ClearAsListed(const std::function<std::vector<ListedCard>()>& listedNow,
                              std::chrono::local_seconds now,
                              const std::function<void()>& beforeDeleting) override;
    void StoreFinalized(Query& card, const std::optional<calc::CardDays>& days) override;
    std::optional<StoredCard> CardAsListed(const ListedCard& card) override;
    bool StoreCorrected(const CorrectedCard& card, std::chrono::local_seconds now) override;
    std::optional<calc::CardDays> StoredDays(std::int64_t controle) override;
    std::unique_ptr<StoredCardReader> OpenReader() override;
    bool HoldsDraftsCard(const calc::CardDraft& draft) override;
    std::vector<std::int64_t> StoreImportedCards(const std::vector<ImportedCard>& cards,
                                                 std::chrono::local_seconds now) override;
    std::vector<DeletedBatch> DeletedBatches(std::chrono::local_seconds now, int days) override;
    std::vector<DeletedCard> DeletedCardsOf(std::int64_t lote, std::int64_t after,
                                            int limit) override;
    BringBackResult BringBack(const std::vector<BringBackChoice>& chosen) override;
    bool StartPurge(std::chrono::local_seconds now, int days,
                    std::function<void(const PurgeOutcome&)> done) noexcept override;
    void StopPurge() noexcept override;
    std::string UnwritableFilesMessage() noexcept override { return {}; }
    bool StartDailyCheck(std::chrono::local_seconds,
                         std::function<void(const DailyCheck::Outcome&)>) noexcept override {
        return false;
    }
    void StopDailyCheck() noexcept override {}
    std::string DamagedDatabaseMessage(const std::string& problem) override { return problem; }

  private:
    // The number of the card table's change counter now; nothing when its tables count no
    // changes. `lock` takes the counter's row for the rest of the transaction (waiting for a
    // writer of FICHA that holds it, and then reading what it left). Throws PgError.
    std::optional<std::int64_t> ChangeCounter(pg::PgConnection& server, bool lock = false);
    // The session's server connection, made again once a server lost while the list was shown
    // answers again; nothing meanwhile. The window's thread never waits for a server that does
    // not answer: a connection of its own looks for it on a thread, at growing intervals (5 s,
    // doubled up to 5 minutes), and only once it got through is the session's connection made
    // again here. Never throws.
    pg::PgConnection* ServerFoundAgain() noexcept;

    std::shared_ptr<pg::PgDatabase> database_;
    std::filesystem::path dataFolder_;
    std::optional<std::int64_t> listedVersion_;  // the counter just before the list was read
    std::unique_ptr<PurgeRun> purge_;
    // The look for a lost server (ServerFoundAgain): whether it got through, when the next may
    // start, and how long after a failed one.
    std::future<bool> serverLook_;
    std::chrono::steady_clock::time_point nextServerLook_{};
    std::chrono::seconds serverLookWait_{5};
};

}  // namespace data
