#include "data/cards/PgCardStore.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

#include "data/Query.h"
#include "data/cards/ImportedCardWrites.h"
#include "data/TableShape.h"
#include "data/cards/CardDaysTables.h"
#include "data/cards/PgDeletedCards.h"
#include "data/pg/PgDatabase.h"
#include "data/pg/PgError.h"
#include "data/pg/PgTransaction.h"
#include "data/pg/ServerKeys.h"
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
    // Every day in one statement, as a finalize sends them.
    void InsertDays(std::int64_t controle, const std::vector<calc::StoredDay>& days) override;

  private:
    pg::PgConnection& server_;
};

// Keeps the stored cards an import replaces among the deleted cards, inside the import's
// transaction.
// The stored cards an import replaces, read with their rows locked (SELECT ... FOR UPDATE, the
// first lock every writer of the deleted cards takes): each only while it is still the card of
// the same name and month that the preview showed under its number, else nothing of the import
// is stored. Returns their numbers.
std::vector<std::int64_t> lockReplacedCards(pg::PgConnection& server,
                                            const std::vector<ImportedCard>& cards) {
    std::vector<std::int64_t> replaced;
    for (const ImportedCard& card : cards) {
        if (!card.replaces) {
            continue;
        }
        const pg::PgResult stored =
            server.Exec("SELECT nome, mes FROM ficha WHERE controle = $1 FOR UPDATE",
                        {std::to_string(*card.replaces)});
        if (stored.Rows() != 1 || stored.Value(0, 0) != card.row.NOME ||
            stored.Value(0, 1) != card.row.MES) {
            throw EngineError("O cartão N.º " + std::to_string(*card.replaces) + " de " +
                                  card.row.NOME.value_or("") +
                                  " mudou ou foi excluído desde a prévia da importação: nada foi "
                                  "gravado. Importe o arquivo de novo.",
                              0, EngineError::Cause::Worded);
        }
        replaced.push_back(*card.replaces);
    }
    return replaced;
}

// An array of the server's, in its text form: each element quoted (with its quotes and
// backslashes escaped), a null one as NULL.
std::string arrayLiteral(const std::vector<Value>& values) {
    std::string text = "{";
    for (std::size_t i = 0; i < values.size(); ++i) {
        text += i ? "," : "";
        const pg::PgParam param = pg::serverParam(values[i]);
        if (!param) {
            text += "NULL";
            continue;
        }
        text += '"';
        for (const char c : *param) {
            if (c == '"' || c == '\\') {
                text += '\\';
            }
            text += c;
        }
        text += '"';
    }
    return text + "}";
}

// The tables beside FICHA through the server's connection, each statement prepared once for
// the connection's life.
class PgTables final : public TablesAccess {
  public:
    explicit PgTables(pg::PgConnection& server) : server_(server) {}

    Result Select(const std::string& sql, const std::vector<Value>& params) override {
        const pg::PgResult rows = server_.ExecCached(sql, Params(params));
        Result result;
        std::vector<FieldKind> kinds;
        for (int c = 0; c < rows.Columns(); ++c) {
            result.columns.push_back(rows.ColumnName(c));
            kinds.push_back(pg::fieldDefOfType(rows.Type(c), rows.Modifier(c)).kind);
        }
        result.rows.reserve(static_cast<std::size_t>(rows.Rows()));
        for (int r = 0; r < rows.Rows(); ++r) {
            Row row(kinds.size());
            for (std::size_t c = 0; c < kinds.size(); ++c) {
                row[c] = pg::programValue(rows, r, static_cast<int>(c), kinds[c]);
            }
            result.rows.push_back(std::move(row));
        }
        return result;
    }

    void Execute(const std::string& sql, const std::vector<Value>& params) override {
        server_.ExecCached(sql, Params(params));
    }

    // Every day in one statement: the columns as arrays, one row of them each.
    void InsertDays(std::int64_t controle, const std::vector<calc::StoredDay>& days) override {
        if (days.empty()) {
            return;
        }
        static const char* const kTypes[] = {"smallint", "time", "time",    "time",
                                             "time",     "time", "time",    "time",
                                             "time",     "time", "varchar", "varchar"};
        const std::vector<std::string>& names = dayColumns();
        std::vector<std::vector<Value>> columns(names.size() - 1);
        for (const calc::StoredDay& day : days) {
            Row values = dayValues(controle, day);
            for (std::size_t c = 1; c < values.size(); ++c) {
                columns[c - 1].push_back(std::move(values[c]));
            }
        }
        std::string sql = "INSERT INTO cartao_dia (";
        std::string arrays;
        pg::PgParams params{std::to_string(controle)};
        for (std::size_t c = 0; c < names.size(); ++c) {
            sql += (c ? ", " : "") + lowerAscii(names[c]);
        }
        for (std::size_t c = 0; c < columns.size(); ++c) {
            params.push_back(arrayLiteral(columns[c]));
            arrays += (c ? ", $" : "$") + std::to_string(c + 2) + "::" + kTypes[c] + "[]";
        }
        sql += ") SELECT $1::integer, u.* FROM unnest(" + arrays + ") AS u";
        server_.ExecCached(sql, params);
    }

  private:
    static pg::PgParams Params(const std::vector<Value>& values) {
        pg::PgParams params;
        params.reserve(values.size());
        for (const Value& v : values) {
            params.push_back(pg::serverParam(v));
        }
        return params;
    }

    pg::PgConnection& server_;
};

void ServerCardWriter::InsertDays(std::int64_t controle, const std::vector<calc::StoredDay>& days) {
    PgTables(server_).InsertDays(controle, days);
}

// The number, name and month of the pending card, as its row will be stored.
struct PendingCard {
    std::optional<std::int64_t> controle;
    std::optional<std::string> nome, mes;
};

PendingCard pendingCardOf(Query& card) {
    PendingCard pending;
    if (const auto controle = card.FieldByName("CONTROLE").AsIntegerOrNull()) {
        pending.controle = *controle;
    }
    pending.nome = card.FieldByName("NOME").AsStringOrNull();
    pending.mes = card.FieldByName("MES").AsStringOrNull();
    return pending;
}

void keepDays(TablesAccess& tables, const PendingCard& pending,
              const std::optional<calc::CardDays>& days) {
    if (days) {
        replaceCardDays(tables, *pending.controle, pending.nome, pending.mes, *days);
    } else {
        removeCardDays(tables, *pending.controle);
    }
}

// The cards read through a connection of the reader's own, made at its first use. Each read
// sees the tables as of one moment.
class PgCardReader final : public TablesCardReader {
  public:
    explicit PgCardReader(std::string conninfo) : conninfo_(std::move(conninfo)) {}

  private:
    void InReadTransaction(const std::function<void(TablesAccess&)>& reading) override {
        if (!server_) {
            server_ = std::make_unique<pg::PgConnection>(conninfo_);
        } else if (server_->IsLost()) {
            server_->Reconnect();
        }
        pg::PgTransaction transaction(*server_, pg::PgTransaction::Mode::ReadOnly);
        server_->Exec("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ");
        PgTables tables(*server_);
        reading(tables);
        transaction.Commit();
    }

    std::string conninfo_;
    std::unique_ptr<pg::PgConnection> server_;
};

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

namespace {

// Whether the card is stored as listed, read inside the caller's transaction; `lock` keeps its
// row from any other computer's change until the transaction ends (SELECT ... FOR UPDATE).
bool storedAsListed(pg::PgDatabase& database, const ListedCard& card, bool lock) {
    const pg::ServerTable& table = database.Table(kCards);
    const pg::PgResult stored = database.Server().Exec(
        "SELECT * FROM " + table.identifier + " WHERE controle = $1" + (lock ? " FOR UPDATE" : ""),
        {std::to_string(card.controle)});
    const std::vector<ListedCard> found = listedOf(table, stored);
    return found.size() == 1 && found.front() == card;
}

}  // namespace

// The deleted cards' lock first, then the card's row, in the order of PgDeletedCards.h.
bool PgCardStore::DeleteAsListed(const ListedCard& card, std::chrono::local_seconds now) {
    pg::PgTransaction transaction(database_->Server());
    lockDeletedCards(database_->Server());
    if (!storedAsListed(*database_, card, true)) {
        return false;  // rolled back: nothing was written
    }
    if (AfterLockingTheCard) {
        AfterLockingTheCard();
    }
    keepCards(*database_, {card.controle}, DeletionReason::Deleted, now);
    if (BeforeCommitting) {
        BeforeCommitting();
    }
    transaction.Commit();
    return true;
}

// While the change counter is where it was just before the list was read, the list is every
// stored card and the clearing compares none: every card moves at once (keepEveryCard). The
// counter is looked at twice: without a lock before anything, so that a list already stale is
// taken before the transaction (the list reads through this connection, and never inside
// another's transaction), and then under its row's lock, taken after the deleted cards' lock
// as every writer of those takes its locks (PgDeletedCards.h). Holding the counter's row, no
// other transaction writes FICHA until this one ends: a writer that began before waited for
// (and its commit moved the counter), a later one waits at its trigger. Once the counter has
// moved, the cards go as the list shows them, each only if still stored as listed, in a
// transaction of its own.
ClearResult PgCardStore::ClearAsListed(const std::function<std::vector<ListedCard>()>& listedNow,
                                       std::chrono::local_seconds now,
                                       const std::function<void()>& beforeDeleting) {
    pg::PgConnection& server = database_->Server();
    std::optional<std::vector<ListedCard>> listedCards;
    if (!listedVersion_ || ChangeCounter(server) != listedVersion_) {
        listedCards = listedNow();
    }
    if (beforeDeleting) {
        beforeDeleting();
    }
    if (!listedCards) {
        pg::PgTransaction transaction(server);
        lockDeletedCards(server);
        if (ChangeCounter(server, true) == listedVersion_) {
            const ClearResult result{
                static_cast<int>(keepEveryCard(*database_, DeletionReason::Cleared, now)), 0};
            if (BeforeCommitting) {
                BeforeCommitting();
            }
            transaction.Commit();
            return result;
        }
        // Rolled back: another computer wrote since the list was read.
    }
    if (!listedCards) {
        listedCards = listedNow();
    }
    std::unordered_map<std::int64_t, std::uint64_t> listed;
    for (const ListedCard& c : *listedCards) {
        listed.emplace(c.controle, c.fingerprint);
    }
    const pg::ServerTable& table = database_->Table(kCards);
    pg::PgTransaction transaction(server);
    lockDeletedCards(server);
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
    if (BeforeCommitting) {
        BeforeCommitting();
    }
    transaction.Commit();
    const int deleted = static_cast<int>(matching.size());
    return {deleted, static_cast<int>(found.size()) - deleted};
}

bool PgCardStore::HoldsDraftsCard(const calc::CardDraft& draft) {
    const pg::ServerTable& table = database_->Table(kCards);
    pg::PgConnection& server = database_->Server();
    const pg::PgResult rows = server.Exec(
        "SELECT * FROM " + table.identifier +
            " WHERE controle >= $1 AND controle <= $4 AND nome = $2 AND mes = $3 ORDER BY controle",
        {std::to_string(draft.controle), draft.nome, draft.mes,
         std::to_string(draft.correction ? draft.controle
                                         : std::numeric_limits<std::int32_t>::max())});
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
    // The locks in the order of PgDeletedCards.h: the deleted cards', also when none is
    // replaced (a clearing holding the counter's row would otherwise wait for this import's
    // table lock while it waits for the counter), the replaced cards' rows, then the whole
    // card table.
    lockDeletedCards(server);
    const std::vector<std::int64_t> replaced = lockReplacedCards(server, cards);
    // No other computer stores a card until this transaction ends, so the numbers stay free.
    server.Exec("LOCK TABLE ficha IN SHARE ROW EXCLUSIVE MODE");
    if (!replaced.empty()) {
        keepCards(*database_, replaced, DeletionReason::Replaced, now);
    }
    ServerCardWriter writer(server);
    const std::vector<std::int64_t> numbers =
        writeImportedCards(writer, cards, AfterEachImportedCard);
    transaction.Commit();
    return numbers;
}

// The days go into the transaction of the card's own row. When the row is found stored by an
// earlier try whose connection broke before the server answered (PgRows), that try's
// transaction kept the days it had; they are replaced by these, should they differ.
void PgCardStore::StoreFinalized(Query& card, const std::optional<calc::CardDays>& days) {
    const PendingCard pending = pendingCardOf(card);
    if (!pending.controle) {
        card.Post();
        return;
    }
    bool keptWithTheRow = false;
    card.Post([&] {
        pg::PgConnection& server = database_->Server();
        if (!server.InTransaction()) {
            throw EngineError(
                "the days of a card are written only inside the transaction of "
                "its row");
        }
        PgTables tables(server);
        keepDays(tables, pending, days);
        keptWithTheRow = true;
    });
    if (!keptWithTheRow) {
        pg::PgConnection& server = database_->Server();
        pg::PgTransaction transaction(server);
        PgTables tables(server);
        keepDays(tables, pending, days);
        transaction.Commit();
    }
}

std::optional<StoredCard> PgCardStore::CardAsListed(const ListedCard& card) {
    pg::PgConnection& server = database_->Server();
    pg::PgTransaction transaction(server, pg::PgTransaction::Mode::ReadOnly);
    server.Exec("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ");
    if (!storedAsListed(*database_, card, false)) {
        return std::nullopt;
    }
    PgTables tables(server);
    std::vector<StoredCard> read = readStoredCards(tables, 0, 1, card.controle);
    transaction.Commit();
    return read.empty() ? std::nullopt : std::optional(std::move(read.front()));
}

// The deleted cards' lock, then the card's row as it is compared, before the first write to
// FICHA, in the order every writer of both takes them (PgDeletedCards.h).
bool PgCardStore::StoreCorrected(const CorrectedCard& card, std::chrono::local_seconds now) {
    if (const std::string problem = calc::cardDaysProblem(card.days); !problem.empty()) {
        throw EngineError("Os dias do cartão não podem ser gravados: " + problem + ".", 0,
                          EngineError::Cause::Worded);
    }
    pg::PgConnection& server = database_->Server();
    pg::PgTransaction transaction(server);
    lockDeletedCards(server);
    if (!storedAsListed(*database_, card.opened, true)) {
        return false;  // rolled back: nothing was written
    }
    if (AfterLockingTheCard) {
        AfterLockingTheCard();
    }
    keepCards(*database_, {card.opened.controle}, DeletionReason::Corrected, now);
    ServerCardWriter writer(server);
    writeCard(writer, card.opened.controle, card.row, card.days);
    if (AfterCorrectedCard) {
        AfterCorrectedCard();
    }
    transaction.Commit();
    return true;
}

std::optional<calc::CardDays> PgCardStore::StoredDays(std::int64_t controle) {
    pg::PgConnection& server = database_->Server();
    pg::PgTransaction transaction(server, pg::PgTransaction::Mode::ReadOnly);
    server.Exec("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ");
    PgTables tables(server);
    std::optional<calc::CardDays> days = readCardDays(tables, controle);
    transaction.Commit();
    return days;
}

std::unique_ptr<StoredCardReader> PgCardStore::OpenReader() {
    return std::make_unique<PgCardReader>(database_->Conninfo());
}

std::optional<std::int64_t> PgCardStore::ChangeCounter(pg::PgConnection& server, bool lock) {
    const pg::ServerTable& table = database_->Table(kCards);
    if (!table.countsChanges) {
        return std::nullopt;
    }
    const pg::PgResult now =
        server.ExecCached("SELECT versao FROM " + std::string(pg::kChangeCounterTable) +
                              " WHERE tabela = $1::text" + (lock ? " FOR UPDATE" : ""),
                          {table.relation});
    return now.Rows() == 1 ? pg::serverNumber(now.Text(0, 0)) : std::nullopt;
}

void PgCardStore::ListAboutToBeRead() noexcept {
    listedVersion_.reset();
    try {
        listedVersion_ = ChangeCounter(database_->Server());
    } catch (const std::exception&) {
        // The list's own opening reports what is wrong.
    }
}

// A transaction of another computer that stores, corrects or deletes a card moves the counter;
// so does one of this program's own, whose list is read again anyway.
bool PgCardStore::CardsChangedSinceTheList() noexcept {
    if (!listedVersion_) {
        return false;
    }
    pg::PgConnection* server = database_->ConnectedServer();
    if (server == nullptr) {
        server = ServerFoundAgain();
    }
    if (server == nullptr || server->InTransaction()) {
        return false;
    }
    try {
        const std::optional<std::int64_t> now = ChangeCounter(*server);
        return now && *now != *listedVersion_;
    } catch (const std::exception&) {
        return false;
    }
}

pg::PgConnection* PgCardStore::ServerFoundAgain() noexcept {
    using namespace std::chrono;
    try {
        if (serverLook_.valid()) {
            if (serverLook_.wait_for(seconds(0)) != std::future_status::ready) {
                return nullptr;
            }
            if (!serverLook_.get()) {
                nextServerLook_ = steady_clock::now() + serverLookWait_;
                serverLookWait_ = std::min<seconds>(serverLookWait_ * 2, minutes(5));
                return nullptr;
            }
            serverLookWait_ = seconds(5);
            return &database_->Server();  // connects again, to a server that just answered
        }
        if (steady_clock::now() >= nextServerLook_) {
            serverLook_ = std::async(std::launch::async, [conninfo = database_->Conninfo()] {
                try {
                    pg::PgConnection look(conninfo);
                    return true;
                } catch (const std::exception&) {
                    return false;
                }
            });
        }
    } catch (const std::exception&) {
        // Not found now: the next tick looks again, or the next handler says why.
    }
    return nullptr;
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
    if (BeforeCommitting) {
        BeforeCommitting();
    }
    transaction.Commit();
    return result;
}

bool PgCardStore::StartPurge(std::chrono::local_seconds now, int days,
                             std::function<void(const PurgeOutcome&)> done) noexcept {
    return startPurgeIn(
        purge_,
        [conninfo = database_->Conninfo(), now, days](const std::atomic<bool>& stop) {
            PurgePace pace;
            pace.stop = &stop;
            pace.pause = std::chrono::milliseconds(0);  // the server queues its writers
            return purgeDeletedCards(conninfo, now, days, pace);
        },
        std::move(done));
}

void PgCardStore::StopPurge() noexcept {
    purge_.reset();
}

}  // namespace data
