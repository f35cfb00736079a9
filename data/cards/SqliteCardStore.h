#pragma once

#include <filesystem>
#include <functional>
#include <memory>

#include "data/cards/CardStore.h"

namespace data {

class Connection;
class SqliteDatabase;

// The cards in the data folder's SQLite file. What a deletion or a clearing removes is kept
// first in a backup of the whole file (Backups.h), taken after any daily check still running
// has ended; a clearing while nothing was written since the list was read empties the table
// with one plain DELETE, reading no row.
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
    std::optional<calc::CardDays> StoredDays(std::int64_t controle) override;
    std::unique_ptr<StoredCardReader> OpenReader() override;
    bool HoldsDraftsCard(const calc::CardDraft& draft) override;
    std::vector<std::int64_t> StoreImportedCards(const std::vector<ImportedCard>& cards,
                                                 std::chrono::local_seconds now) override;
    std::string UnwritableFilesMessage() noexcept override;
    bool StartDailyCheck(std::chrono::local_seconds now,
                         std::function<void(const DailyCheck::Outcome&)> done) noexcept override;
    void StopDailyCheck() noexcept override;
    std::string DamagedDatabaseMessage(const std::string& problem) override;

    // For the benchmarks, which measure a deletion or a clearing alone: false takes no backup
    // first.
    bool BackUpFirst = true;
    // For the tests: runs once the backup a deletion or a clearing takes first has begun to
    // read the database, so a test can write to it in that moment.
    std::function<void()> AfterKeepingBegan;

  private:
    struct ReadStamp;
    bool UnchangedSinceTheList(Connection& connection) const;
    std::filesystem::path KeepFirst(std::chrono::local_seconds now,
                                    const std::function<void()>& snapshotTaken);

    std::filesystem::path file_;
    std::shared_ptr<SqliteDatabase> database_;
    int keep_;
    std::unique_ptr<ReadStamp> stamp_;  // the database just before the list last read its rows
    std::unique_ptr<DailyCheck> dailyCheck_;
};

}  // namespace data
