#include "data/cards/SqliteCardStore.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <unordered_map>

#include "data/OperatorMessage.h"
#include "data/Query.h"
#include "data/TableShape.h"
#include "data/cards/Backups.h"
#include "data/cards/ImportedCardWrites.h"
#include "data/cards/CardDaysTables.h"
#include "data/cards/DeletedCards.h"
#include "data/sqlite/CompanionFiles.h"
#include "data/sqlite/Connection.h"
#include "data/sqlite/Integrity.h"
#include "data/sqlite/SqlText.h"
#include "data/sqlite/SqliteDatabase.h"
#include "data/sqlite/Statement.h"
#include "data/sqlite/Transaction.h"

namespace fs = std::filesystem;

namespace data {

// The database as one connection found it just before a list of cards was read through it:
// whether anything is written to it later, through this connection or any other, can then be
// told without reading the list again.
struct SqliteCardStore::ReadStamp {
    std::weak_ptr<Connection> connection;
    std::int64_t dataVersion = 0;   // changes when another connection commits
    std::int64_t totalChanges = 0;  // the rows this connection itself has changed
    bool taken = false;
};

namespace {

// The current row of a SELECT * FROM FICHA, as a list would have shown it.
ListedCard listedOf(const Statement& row) {
    ListedCard card;
    CardFingerprint fingerprint;
    for (int i = 0; i < row.ColumnCount(); ++i) {
        const std::string name = row.ColumnName(i);
        const Value value = row.ColumnValue(i);
        fingerprint.Add(name, value);
        if (equalsIgnoreCase(name, "CONTROLE") && std::holds_alternative<std::int64_t>(value)) {
            card.controle = std::get<std::int64_t>(value);
        }
    }
    card.fingerprint = fingerprint.Sum();
    return card;
}

// Moves the listed cards still stored as listed into the deleted cards, inside a write
// transaction already begun.
ClearResult clearMatching(Connection& connection, const std::vector<ListedCard>& cards,
                          std::chrono::local_seconds now) {
    std::unordered_map<std::int64_t, std::uint64_t> listed;
    for (const ListedCard& c : cards) {
        listed.emplace(c.controle, c.fingerprint);
    }
    std::vector<std::int64_t> matching;
    int stored = 0;
    {
        Statement all(connection, "SELECT * FROM FICHA");
        while (all.Step()) {
            ++stored;
            const ListedCard row = listedOf(all);
            const auto it = listed.find(row.controle);
            if (it != listed.end() && it->second == row.fingerprint) {
                matching.push_back(row.controle);
            }
        }
    }
    keepCards(connection, matching, DeletionReason::Cleared, now);
    const int deleted = static_cast<int>(matching.size());
    return {deleted, stored - deleted};
}

// In a data folder that a group shares (group-writable, as the Debian package makes it), the
// files the program creates there must be the group's to write as well. SQLite gives the files
// beside the database the database's mode, but only just after creating them under the
// process's umask: a second user opening the tables in that moment would find them closed to
// the group. So the umask keeps the group's bits open for such a folder.
void shareNewFilesWithTheGroup(const fs::path& database) {
    struct stat folder {};
    if (::stat(database.parent_path().c_str(), &folder) != 0 || (folder.st_mode & S_IWGRP) == 0) {
        return;
    }
    const mode_t mask = ::umask(0);
    ::umask(mask & ~static_cast<mode_t>(S_IRWXG));
}

// The statements of an import or a correction on the file's write connection, each prepared
// once for the connection's life.
class FileCardWriter final : public CardTablesWriter {
  public:
    explicit FileCardWriter(Connection& connection) : connection_(connection) {}
    std::int64_t HighestCard() override {
        Statement highest(connection_, "SELECT MAX(CONTROLE) FROM FICHA");
        return highest.Step() ? highest.ColumnInt64(0) : 0;
    }
    void Execute(const std::string& sql, const std::vector<Value>& params) override {
        Statement& statement = connection_.Cached(Numbered(sql));
        StatementReset reset(statement);
        for (std::size_t i = 0; i < params.size(); ++i) {
            statement.Bind(static_cast<int>(i + 1), params[i]);
        }
        statement.Step();
    }

  private:
    // The shared statements' "$n" written as SQLite's "?n".
    static std::string Numbered(std::string sql) {
        std::replace(sql.begin(), sql.end(), '$', '?');
        return sql;
    }
    Connection& connection_;
};

// Keeps the stored cards an import replaces among the deleted cards, inside the import's
// transaction.
// Keeps the stored cards an import replaces among the deleted cards, inside the import's
// transaction: each only while it is still the card of the same name and month that the preview
// showed under its number, else nothing of the import is stored.
void keepReplacedCards(Connection& connection, const std::vector<ImportedCard>& cards,
                       std::chrono::local_seconds now) {
    std::vector<std::int64_t> replaced;
    Statement stored(connection, "SELECT NOME, MES FROM FICHA WHERE CONTROLE = ?1");
    for (const ImportedCard& card : cards) {
        if (!card.replaces) {
            continue;
        }
        StatementReset reset(stored);
        stored.Bind(1, *card.replaces);
        const auto text = [&](int column) -> std::optional<std::string> {
            const Value v = stored.ColumnValue(column);
            return std::holds_alternative<std::string>(v) ? std::optional(std::get<std::string>(v))
                                                          : std::nullopt;
        };
        if (!stored.Step() || text(0) != card.row.NOME || text(1) != card.row.MES) {
        throw EngineError("O cartão N.º " + std::to_string(*card.replaces) + " de " +
                              card.row.NOME.value_or("") +
                              " mudou ou foi excluído desde a prévia da importação: nada foi "
                              "gravado. Importe o arquivo de novo.",
                          0, EngineError::Cause::Worded);
        }
        replaced.push_back(*card.replaces);
    }
    if (!replaced.empty()) {
        keepCards(connection, replaced, DeletionReason::Replaced, now);
    }
}

std::optional<BackupFile> newestBackup(const fs::path& database) {
    const auto backups = Backups(database).List();
    return backups.empty() ? std::nullopt : std::optional(backups.front());
}

// The tables beside FICHA through one connection of the file: the shared statements with their
// "$n" written as SQLite's "?n", each prepared once for the connection's life.
class SqliteTables final : public TablesAccess {
  public:
    explicit SqliteTables(Connection& connection) : connection_(connection) {}

    Result Select(const std::string& sql, const std::vector<Value>& params) override {
        Statement& statement = Prepared(sql, params);
        StatementReset reset(statement);
        Result result;
        const int columns = statement.ColumnCount();
        for (int i = 0; i < columns; ++i) {
            result.columns.push_back(statement.ColumnName(i));
        }
        while (statement.Step()) {
            Row row(static_cast<std::size_t>(columns));
            for (int i = 0; i < columns; ++i) {
                statement.ReadColumn(i, row[static_cast<std::size_t>(i)]);
            }
            result.rows.push_back(std::move(row));
        }
        return result;
    }

    void Execute(const std::string& sql, const std::vector<Value>& params) override {
        Statement& statement = Prepared(sql, params);
        StatementReset reset(statement);
        statement.Step();
    }

    void InsertDays(std::int64_t controle, const std::vector<calc::StoredDay>& days) override {
        static const std::string insert = [] {
            std::string names;
            std::string slots;
            for (std::size_t i = 0; i < dayColumns().size(); ++i) {
                names += (i ? ", " : "") + dayColumns()[i];
                slots += (i ? ", ?" : "?") + std::to_string(i + 1);
            }
            return "INSERT INTO CARTAO_DIA (" + names + ") VALUES (" + slots + ")";
        }();
        Statement& statement = connection_.Cached(insert);
        for (const calc::StoredDay& day : days) {
            StatementReset reset(statement);
            const Row values = dayValues(controle, day);
            for (std::size_t i = 0; i < values.size(); ++i) {
                statement.Bind(static_cast<int>(i + 1), values[i]);
            }
            statement.Step();
        }
    }

  private:
    Statement& Prepared(std::string sql, const std::vector<Value>& params) {
        std::replace(sql.begin(), sql.end(), '$', '?');
        Statement& statement = connection_.Cached(sql);
        for (std::size_t i = 0; i < params.size(); ++i) {
            statement.Bind(static_cast<int>(i + 1), params[i]);
        }
        return statement;
    }

    Connection& connection_;
};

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

// The cards read through a connection of the reader's own, opened at its first use.
class SqliteCardReader final : public TablesCardReader {
  public:
    explicit SqliteCardReader(fs::path file) : file_(std::move(file)) {}

  private:
    void InReadTransaction(const std::function<void(TablesAccess&)>& reading) override {
        if (!connection_ || !connection_->StillNamesItsFile()) {
            connection_ = Connection::Open(file_);
        }
        ReadTransaction transaction(*connection_);
        SqliteTables tables(*connection_);
        reading(tables);
    }

    fs::path file_;
    std::shared_ptr<Connection> connection_;
};

}  // namespace

SqliteCardStore::SqliteCardStore(fs::path file, std::shared_ptr<SqliteDatabase> database, int keep)
    : file_(std::move(file)),
      database_(std::move(database)),
      keep_(keep),
      stamp_(std::make_unique<ReadStamp>()) {}

SqliteCardStore::~SqliteCardStore() = default;

// Reading every page is for the daily check, off the window's thread; here only what does not
// grow with the cards.
CardStore::StartCheck SqliteCardStore::CheckAtStart() {
    shareNewFilesWithTheGroup(file_);
    std::error_code ec;
    if (!fs::exists(file_, ec)) {
        return {};
    }
    std::vector<ShapeProblem> problems;
    try {
        // Through the connection the window's queries read with next.
        problems = checkTableShape(*database_->ForReading());
    } catch (const EngineError& e) {
        if (!isDamage(e)) {
            return {};
        }
        return {StartCheck::Outcome::Damaged,
                damagedDatabaseMessage(file_, e.what(), newestBackup(file_))};
    }
    // A month of typing must never go into tables that cannot store it: the start ends here,
    // and the file is left as it is.
    if (!problems.empty()) {
        return {StartCheck::Outcome::Refused,
                tableShapeMessage(file_.string(), file_.parent_path(), problems)};
    }
    // Files of this user's own that a start on a read-only database left read-only are given
    // the database's mode back; what remains is told now, before any work is lost to it.
    mendCompanionModes(file_);
    return {StartCheck::Outcome::Sound, unwritableCompanionFilesMessage(file_)};
}

// Without a stamp every clearing takes the careful way.
void SqliteCardStore::ListAboutToBeRead() noexcept {
    *stamp_ = {};
    try {
        const std::shared_ptr<Connection> connection = database_->ForReading();
        *stamp_ = {connection, connection->DataVersion(), connection->TotalChanges(), true};
    } catch (const std::exception&) {
        // The list's own opening reports what is wrong.
    }
}

// Through the connection the list read, the database has changed when another connection
// committed or this one wrote; through another (the file was replaced, or made writable
// again), the list is of another connection's reading.
bool SqliteCardStore::CardsChangedSinceTheList() noexcept {
    const std::shared_ptr<Connection> listed = stamp_->connection.lock();
    if (!stamp_->taken) {
        return false;  // never read, or read without a stamp
    }
    try {
        const std::shared_ptr<Connection> now = database_->ForReading();
        return now != listed || now->TotalChanges() != stamp_->totalChanges ||
               now->DataVersion() != stamp_->dataVersion;
    } catch (const std::exception&) {
        return false;  // the next handler that reads the file says what is wrong
    }
}

bool SqliteCardStore::UnchangedSinceTheList(Connection& connection) const {
    return stamp_->connection.lock().get() == &connection &&
           connection.TotalChanges() == stamp_->totalChanges &&
           connection.DataVersion() == stamp_->dataVersion;
}

namespace {

// Whether the card is stored as listed, read through `connection` (inside the caller's
// transaction). The statement is prepared once: one over every column of the card table takes
// longer to prepare than to run.
bool storedAsListed(Connection& connection, const ListedCard& card) {
    Statement& read = connection.Cached("SELECT * FROM FICHA WHERE CONTROLE = ?1");
    StatementReset reset(read);
    read.Bind(1, card.controle);
    return read.Step() && listedOf(read) == card;
}

}  // namespace

bool SqliteCardStore::DeleteAsListed(const ListedCard& card, std::chrono::local_seconds now) {
    Connection& connection = *database_->ForWriting();
    // The write lock first: between the comparison and the delete no one else writes.
    Transaction transaction(connection);
    if (!storedAsListed(connection, card)) {
        return false;  // rolled back: nothing was written
    }
    if (AfterLockingTheCard) {
        AfterLockingTheCard();
    }
    keepCards(connection, {card.controle}, DeletionReason::Deleted, now);
    if (BeforeCommitting) {
        BeforeCommitting();
    }
    transaction.Commit();
    return true;
}

// While the database is as the list read it, the list is every stored card and the clearing
// needs to compare none: every card moves with one INSERT ... SELECT and the plain DELETE.
// Once it has changed, the cards are taken as the list shows them.
ClearResult SqliteCardStore::ClearAsListed(
    const std::function<std::vector<ListedCard>()>& listedNow, std::chrono::local_seconds now,
    const std::function<void()>& beforeDeleting) {
    const std::shared_ptr<Connection> writer = database_->ForWriting();
    std::optional<std::vector<ListedCard>> listed;
    if (!UnchangedSinceTheList(*writer)) {
        listed = listedNow();
    }
    if (beforeDeleting) {
        beforeDeleting();
    }
    Transaction transaction(*writer);
    ClearResult result;
    if (UnchangedSinceTheList(*writer)) {
        result.deleted = static_cast<int>(keepEveryCard(*writer, DeletionReason::Cleared, now));
    } else {
        if (!listed) {  // another copy wrote just before the write lock was taken
            listed = listedNow();
        }
        result = clearMatching(*writer, *listed, now);
    }
    if (BeforeCommitting) {
        BeforeCommitting();
    }
    transaction.Commit();
    return result;
}

bool SqliteCardStore::HoldsDraftsCard(const calc::CardDraft& draft) {
    Connection& connection = *database_->ForReading();
    Statement cards(connection,
                    "SELECT * FROM FICHA WHERE CONTROLE >= ?1 AND CONTROLE <= ?4 AND NOME = ?2 "
                    "AND MES = ?3 ORDER BY CONTROLE");
    cards.Bind(1, draft.controle);
    cards.Bind(2, draft.nome);
    cards.Bind(3, draft.mes);
    cards.Bind(4, draft.correction ? draft.controle : std::numeric_limits<std::int64_t>::max());
    while (cards.Step()) {
        std::unordered_map<std::string, int> columns;
        for (int i = 0; i < cards.ColumnCount(); ++i) {
            columns.emplace(upperAscii(cards.ColumnName(i)), i);
        }
        const bool same = isDraftsCard(draft, [&](const std::string& column) -> Value {
            const auto it = columns.find(upperAscii(column));
            return it == columns.end() ? Value{} : cards.ColumnValue(it->second);
        });
        if (same) {
            return true;
        }
    }
    return false;
}

std::vector<std::int64_t> SqliteCardStore::StoreImportedCards(
    const std::vector<ImportedCard>& cards, std::chrono::local_seconds now) {
    Connection& connection = *database_->ForWriting();
    // The write lock first: no other copy of the program takes a number meanwhile.
    Transaction transaction(connection);
    keepReplacedCards(connection, cards, now);
    std::vector<std::int64_t> numbers;
    {
        FileCardWriter writer(connection);
        numbers = writeImportedCards(writer, cards, AfterEachImportedCard);
    }
    transaction.Commit();
    return numbers;
}

// The days go into the transaction of the card's own row: ForWriting gives the connection the
// row was just written through, inside its transaction (any other would write outside it, and
// is refused).
void SqliteCardStore::StoreFinalized(Query& card, const std::optional<calc::CardDays>& days) {
    const PendingCard pending = pendingCardOf(card);
    if (!pending.controle) {
        card.Post();
        return;
    }
    card.Post([&] {
        const std::shared_ptr<Connection> connection = database_->ForWriting();
        if (sqlite3_get_autocommit(connection->Handle()) != 0) {
            throw EngineError(connection->Describe(
                "the days of a card are written only inside the transaction of its row"));
        }
        SqliteTables tables(*connection);
        if (days) {
            replaceCardDays(tables, *pending.controle, pending.nome, pending.mes, *days);
        } else {
            removeCardDays(tables, *pending.controle);
        }
    });
}

std::optional<StoredCard> SqliteCardStore::CardAsListed(const ListedCard& card) {
    const std::shared_ptr<Connection> connection = database_->ForReading();
    ReadTransaction transaction(*connection);
    if (!storedAsListed(*connection, card)) {
        return std::nullopt;
    }
    SqliteTables tables(*connection);
    std::vector<StoredCard> read = readStoredCards(tables, 0, 1, card.controle);
    return read.empty() ? std::nullopt : std::optional(std::move(read.front()));
}

// The card as it was and the corrected card change places in one write transaction, the
// write lock taken before the comparison: no other copy writes in between.
bool SqliteCardStore::StoreCorrected(const CorrectedCard& card, std::chrono::local_seconds now) {
    if (const std::string problem = calc::cardDaysProblem(card.days); !problem.empty()) {
        throw EngineError("Os dias do cartão não podem ser gravados: " + problem + ".", 0,
                          EngineError::Cause::Worded);
    }
    Connection& connection = *database_->ForWriting();
    Transaction transaction(connection);
    if (!storedAsListed(connection, card.opened)) {
        return false;  // rolled back: nothing was written
    }
    if (AfterLockingTheCard) {
        AfterLockingTheCard();
    }
    keepCards(connection, {card.opened.controle}, DeletionReason::Corrected, now);
    {
        FileCardWriter writer(connection);
        writeCard(writer, card.opened.controle, card.row, card.days);
    }
    if (AfterCorrectedCard) {
        AfterCorrectedCard();
    }
    transaction.Commit();
    return true;
}

std::optional<calc::CardDays> SqliteCardStore::StoredDays(std::int64_t controle) {
    const std::shared_ptr<Connection> connection = database_->ForReading();
    ReadTransaction transaction(*connection);
    SqliteTables tables(*connection);
    return readCardDays(tables, controle);
}

std::unique_ptr<StoredCardReader> SqliteCardStore::OpenReader() {
    return std::make_unique<SqliteCardReader>(file_);
}

std::vector<DeletedBatch> SqliteCardStore::DeletedBatches(std::chrono::local_seconds now,
                                                          int days) {
    return keptBatches(*database_->ForReading(), now, days);
}

std::vector<DeletedCard> SqliteCardStore::DeletedCardsOf(std::int64_t lote, std::int64_t after,
                                                         int limit) {
    return keptCardsOf(*database_->ForReading(), lote, after, limit);
}

BringBackResult SqliteCardStore::BringBack(const std::vector<BringBackChoice>& chosen) {
    Connection& connection = *database_->ForWriting();
    Transaction transaction(connection);
    BringBackResult result = bringBack(connection, chosen);
    if (BeforeCommitting) {
        BeforeCommitting();
    }
    transaction.Commit();
    return result;
}

bool SqliteCardStore::StartPurge(std::chrono::local_seconds now, int days,
                                 std::function<void(const PurgeOutcome&)> done) noexcept {
    return startPurgeIn(
        purge_,
        [file = file_, now, days](const std::atomic<bool>& stop) {
            PurgePace pace;
            pace.stop = &stop;
            return purgeDeletedCards(file, now, days, pace);
        },
        std::move(done));
}

void SqliteCardStore::StopPurge() noexcept {
    purge_.reset();
}

std::string SqliteCardStore::UnwritableFilesMessage() noexcept {
    try {
        return unwritableCompanionFilesMessage(file_);
    } catch (const std::exception&) {
        return {};  // no database to name: the write's own message said enough
    }
}

bool SqliteCardStore::StartDailyCheck(std::chrono::local_seconds now,
                                      std::function<void(const DailyCheck::Outcome&)> done) noexcept {
    try {
        const std::chrono::year_month_day today{std::chrono::floor<std::chrono::days>(now)};
        if (!dailyBackupDue(Backups(file_).Folder(), today)) {
            return false;
        }
        dailyCheck_ = std::make_unique<DailyCheck>(file_, keep_, now, std::move(done));
        return true;
    } catch (const std::exception&) {
        return false;  // the next start looks again
    }
}

void SqliteCardStore::StopDailyCheck() noexcept {
    dailyCheck_.reset();
}

std::string SqliteCardStore::DamagedDatabaseMessage(const std::string& problem) {
    return damagedDatabaseMessage(file_, problem, newestBackup(file_));
}

}  // namespace data
