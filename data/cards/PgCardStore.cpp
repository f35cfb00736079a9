#include "data/cards/PgCardStore.h"

#include <unordered_map>

#include "data/Query.h"
#include "data/cards/ImportedCardWrites.h"
#include "data/TableShape.h"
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

// The import's statements on the server, inside the import's transaction.
class ServerCardWriter final : public CardTablesWriter {
  public:
    explicit ServerCardWriter(pg::PgConnection& server) : server_(server) {}
    std::int64_t HighestCard() override {
        const pg::PgResult highest = server_.Exec("SELECT MAX(controle) FROM ficha");
        const std::optional<std::string> text = highest.Rows() > 0 ? highest.Value(0, 0)
                                                                   : std::nullopt;
        return text ? std::stoll(*text) : 0;
    }
    void Execute(const std::string& sql, const std::vector<Value>& params) override {
        pg::PgParams values;
        values.reserve(params.size());
        for (const Value& v : params) {
            values.push_back(pg::serverParam(v));
        }
        server_.ExecCached(sql, values);
    }

  private:
    pg::PgConnection& server_;
};

// Keeps the stored cards an import replaces among the deleted cards, inside the import's
// transaction.
void keepReplacedCards(pg::PgConnection&, const std::vector<ImportedCard>& cards,
                       std::chrono::local_seconds) {
    for (const ImportedCard& card : cards) {
        if (card.replaces) {
            // The deleted cards' tables are written by the deletions' own code, which this
            // version has not yet: nothing is replaced rather than anything lost.
            throw EngineError(
                "Substituir um cartão já gravado ainda não é possível nesta versão: importe "
                "pulando os cartões que já estão gravados.",
                0, EngineError::Cause::Worded);
        }
    }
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

bool PgCardStore::DeleteAsListed(const ListedCard& card, std::chrono::local_seconds) {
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
    server.Exec("DELETE FROM " + table.identifier + " WHERE controle = $1", {number});
    transaction.Commit();
    return true;
}

// No stamp tells a server's writes: the cards the list shows now go, each only if still stored
// as listed.
ClearResult PgCardStore::ClearAsListed(const std::function<std::vector<ListedCard>()>& listedNow,
                                       std::chrono::local_seconds,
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
    std::string matching = "{";
    int deleted = 0;
    const std::vector<ListedCard> found = listedOf(table, stored);
    for (const ListedCard& row : found) {
        const auto it = listed.find(row.controle);
        if (it != listed.end() && it->second == row.fingerprint) {
            matching += (deleted++ ? "," : "") + std::to_string(row.controle);
        }
    }
    server.Exec("DELETE FROM " + table.identifier + " WHERE controle = ANY($1::bigint[])",
                {matching + "}"});
    transaction.Commit();
    return {deleted, static_cast<int>(found.size()) - deleted};
}

bool PgCardStore::HoldsDraftsCard(const calc::CardDraft& draft) {
    const pg::ServerTable& table = database_->Table(kCards);
    pg::PgConnection& server = database_->Server();
    const pg::PgResult rows = server.Exec(
        "SELECT * FROM " + table.identifier +
            " WHERE controle >= $1 AND nome = $2 AND mes = $3 ORDER BY controle",
        {std::to_string(draft.controle), draft.nome, draft.mes});
    const auto& defs = table.fields->defs;
    std::unordered_map<std::string, int> columns;
    for (std::size_t i = 0; i < defs.size(); ++i) {
        columns.emplace(upperAscii(defs[i].name), static_cast<int>(i));
    }
    for (int row = 0; row < rows.Rows(); ++row) {
        const bool same = isDraftsCard(draft, [&](const std::string& column) -> Value {
            const auto it = columns.find(upperAscii(column));
            return it == columns.end()
                       ? Value{}
                       : pg::programValue(rows, row, it->second,
                                          defs[static_cast<std::size_t>(it->second)].kind);
        });
        if (same) {
            return true;
        }
    }
    return false;
}

std::vector<std::int64_t> PgCardStore::StoreImportedCards(const std::vector<ImportedCard>& cards,
                                                          std::chrono::local_seconds now) {
    pg::PgConnection& server = database_->Server();
    pg::PgTransaction transaction(server);
    // No other computer stores a card until this transaction ends, so the numbers stay free.
    server.Exec("LOCK TABLE ficha IN SHARE ROW EXCLUSIVE MODE");
    keepReplacedCards(server, cards, now);
    ServerCardWriter writer(server);
    const std::vector<std::int64_t> numbers =
        writeImportedCards(writer, cards, AfterEachImportedCard);
    transaction.Commit();
    return numbers;
}

void PgCardStore::StoreFinalized(Query& card) {
    card.Post();
}

}  // namespace data
