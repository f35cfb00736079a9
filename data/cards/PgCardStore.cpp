#include "data/cards/PgCardStore.h"

#include <unordered_map>

#include "data/Query.h"
#include "data/TableShape.h"
#include "data/cards/PgDeletedCards.h"
#include "data/pg/PgDatabase.h"
#include "data/pg/PgTransaction.h"
#include "data/pg/ServerSchema.h"
#include "data/sqlite/SqlText.h"

namespace data {

namespace {

constexpr const char* kCards = "FICHA";

// Every row of a SELECT * of the card table, as a list would have shown it.
std::vector<ListedCard> listedOf(const pg::ServerTable& table, const pg::PgResult& rows) {
    std::vector<ListedCard> cards;
    const auto& defs = table.fields->defs;
    for (int row = 0; row < rows.Rows(); ++row) {
        ListedCard card;
        CardFingerprint fingerprint;
        for (std::size_t i = 0; i < defs.size(); ++i) {
            const Value value = pg::programValue(rows, row, static_cast<int>(i), defs[i].kind);
            fingerprint.Add(defs[i].name, value);
            if (equalsIgnoreCase(defs[i].name, "CONTROLE") &&
                std::holds_alternative<std::int64_t>(value)) {
                card.controle = std::get<std::int64_t>(value);
            }
        }
        card.fingerprint = fingerprint.Sum();
        cards.push_back(card);
    }
    return cards;
}

}  // namespace

PgCardStore::PgCardStore(std::shared_ptr<pg::PgDatabase> database,
                         std::filesystem::path dataFolder)
    : database_(std::move(database)), dataFolder_(std::move(dataFolder)) {}

PgCardStore::~PgCardStore() = default;

// The start goes on once the server answers and its tables have the shape the program needs,
// checked as a file's are. The checks of a database file (its pages, the files beside it) are
// the server's own business.
CardStore::StartCheck PgCardStore::CheckAtStart() {
    pg::PgConnection& connection = database_->Server();
    const auto problems = pg::checkServerTableShape(connection);
    if (!problems.empty()) {
        return {StartCheck::Outcome::Refused,
                tableShapeMessage(pg::serverDatabaseName(connection), dataFolder_, problems)};
    }
    return {};
}

bool PgCardStore::DeleteAsListed(const ListedCard& card, std::chrono::local_seconds now) {
    const pg::ServerTable& table = database_->Table(kCards);
    pg::PgConnection& server = database_->Server();
    pg::PgTransaction transaction(server);
    const std::string number = std::to_string(card.controle);
    const pg::PgResult stored = server.Exec(
        "SELECT * FROM " + table.identifier + " WHERE controle = $1 FOR UPDATE", {number});
    const std::vector<ListedCard> found = listedOf(table, stored);
    if (found.size() != 1 || found.front() != card) {
        return false;  // rolled back: nothing was written
    }
    keepCards(*database_, {card.controle}, DeletionReason::Deleted, now);
    transaction.Commit();
    return true;
}

// No stamp tells a server's writes: the cards the list shows now go, each only if still stored
// as listed.
ClearResult PgCardStore::ClearAsListed(const std::function<std::vector<ListedCard>()>& listedNow,
                                       std::chrono::local_seconds now,
                                       const std::function<void()>& beforeDeleting) {
    std::unordered_map<std::int64_t, std::uint64_t> listed;
    for (const ListedCard& c : listedNow()) {
        listed.emplace(c.controle, c.fingerprint);
    }
    if (beforeDeleting) {
        beforeDeleting();
    }
    const pg::ServerTable& table = database_->Table(kCards);
    pg::PgConnection& server = database_->Server();
    pg::PgTransaction transaction(server);
    const pg::PgResult stored =
        server.Exec("SELECT * FROM " + table.identifier + " ORDER BY controle FOR UPDATE");
    std::vector<std::int64_t> matching;
    const std::vector<ListedCard> found = listedOf(table, stored);
    for (const ListedCard& row : found) {
        const auto it = listed.find(row.controle);
        if (it != listed.end() && it->second == row.fingerprint) {
            matching.push_back(row.controle);
        }
    }
    keepCards(*database_, matching, DeletionReason::Cleared, now);
    transaction.Commit();
    const int deleted = static_cast<int>(matching.size());
    return {deleted, static_cast<int>(found.size()) - deleted};
}

std::vector<DeletedBatch> PgCardStore::DeletedBatches(std::chrono::local_seconds now, int days) {
    return keptBatches(database_->Server(), now, days);
}

std::vector<DeletedCard> PgCardStore::DeletedCardsOf(std::int64_t lote, std::int64_t after,
                                                     int limit) {
    return keptCardsOf(database_->Server(), lote, after, limit);
}

BringBackResult PgCardStore::BringBack(const std::vector<BringBackChoice>& chosen) {
    pg::PgTransaction transaction(database_->Server());
    BringBackResult result = bringBack(*database_, chosen);
    transaction.Commit();
    return result;
}

bool PgCardStore::StartPurge(std::chrono::local_seconds now, int days,
                             std::function<void(const PurgeOutcome&)> done) noexcept {
    try {
        if (purge_ && !purge_->Ended()) {
            return false;
        }
        purge_.reset();
        purge_ = std::make_unique<PurgeRun>(
            [conninfo = database_->Conninfo(), now, days](const std::atomic<bool>& stop) {
                PurgePace pace;
                pace.stop = &stop;
                pace.pause = std::chrono::milliseconds(0);  // the server queues its writers
                return purgeDeletedCards(conninfo, now, days, pace);
            },
            std::move(done));
        return true;
    } catch (const std::exception&) {
        return false;  // the next start purges
    }
}

void PgCardStore::StopPurge() noexcept {
    purge_.reset();
}

void PgCardStore::StoreFinalized(Query& card) {
    card.Post();
}

}  // namespace data
