#pragma once

#include <filesystem>
#include <functional>
#include <memory>

#include "data/cards/CardStore.h"

namespace data {

class Connection;
class SqliteDatabase;

// The cards in the data folder's SQLite file. What a deletion or a clearing removes moves into
// the deleted cards in the same write transaction (DeletedCards.h); a clearing while nothing was
// written since the list was read moves every card with one INSERT ... SELECT and empties the
// table with one plain DELETE, comparing no row. The day's backup of the whole file (the daily
// check) runs beside the window, and nothing waits for it.
class SqliteCardStore final : public CardStore {
  public:
    SqliteCardStore(std::filesystem::path file, std::shared_ptr<SqliteDatabase> database,
                    int keep);
    ~SqliteCardStore() override;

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
    std::string UnwritableFilesMessage() noexcept override;
    bool StartDailyCheck(std::chrono::local_seconds now,
                         std::function<void(const DailyCheck::Outcome&)> done) noexcept override;
    void StopDailyCheck() noexcept override;
    std::string DamagedDatabaseMessage(const std::string& problem) override;

  private:
    struct ReadStamp;
    bool UnchangedSinceTheList(Connection& connection) const;

    std::filesystem::path file_;
    std::shared_ptr<SqliteDatabase> database_;
    int keep_;
    std::unique_ptr<ReadStamp> stamp_;  // the database just before the list last read its rows
    std::unique_ptr<DailyCheck> dailyCheck_;
    std::unique_ptr<PurgeRun> purge_;
};

}  // namespace data
