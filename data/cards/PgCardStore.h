#pragma once

#include <filesystem>
#include <memory>

#include "data/cards/CardStore.h"

namespace data::pg {
class PgDatabase;
}

namespace data {

// The cards on an office's server. A deletion or a clearing reads the stored cards with their
// rows locked (SELECT ... FOR UPDATE), compares them with what the list showed and moves them
// into the deleted cards (PgDeletedCards.h), in one transaction, so no other computer changes
// them in between. The server is looked after
// and backed up on the server (pg_dump): no file of the cards is kept on this computer, and
// there is no daily check.
class PgCardStore final : public CardStore {
  public:
    // `dataFolder` holds the servidor.conf that names the server.
    PgCardStore(std::shared_ptr<pg::PgDatabase> database, std::filesystem::path dataFolder);
    ~PgCardStore() override;

    StartCheck CheckAtStart() override;
    void ListAboutToBeRead() noexcept override {}
    bool DeleteAsListed(const ListedCard& card, std::chrono::local_seconds now) override;
    ClearResult ClearAsListed(const std::function<std::vector<ListedCard>()>& listedNow,
                              std::chrono::local_seconds now,
                              const std::function<void()>& beforeDeleting) override;
    std::vector<DeletedBatch> DeletedBatches(std::chrono::local_seconds now, int days) override;
    std::vector<DeletedCard> DeletedCardsOf(std::int64_t lote, std::int64_t after,
                                            int limit) override;
    BringBackResult BringBack(const std::vector<BringBackChoice>& chosen) override;
    bool StartPurge(std::chrono::local_seconds now, int days,
                    std::function<void(const PurgeOutcome&)> done) noexcept override;
    void StopPurge() noexcept override;
    void StoreFinalized(Query& card) override;
    std::string UnwritableFilesMessage() noexcept override { return {}; }
    bool StartDailyCheck(std::chrono::local_seconds,
                         std::function<void(const DailyCheck::Outcome&)>) noexcept override {
        return false;
    }
    void StopDailyCheck() noexcept override {}
    std::string DamagedDatabaseMessage(const std::string& problem) override { return problem; }

  private:
    std::shared_ptr<pg::PgDatabase> database_;
    std::filesystem::path dataFolder_;
    std::unique_ptr<PurgeRun> purge_;
};

}  // namespace data
