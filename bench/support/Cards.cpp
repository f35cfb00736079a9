/*
 * Fills card tables and times inserts and clearings through direct SQLite calls. insertCardSql
 * fixes the parameter numbers that the bind functions rely on, so the two must change together.
 * Filled tables are kept on disk by preparedCards and copied by copyCards, which spares later runs
 * the filling. PlainCardTable works on such a copy in its own folder and uses one card number past
 * the stored ones for its inserts and deletes.
 */
#include "bench/support/Cards.h"

#include <sqlite3.h>

#include <stdlib.h>

#include <cstdlib>
#include <stdexcept>
#include <system_error>

#include "bench/support/Clock.h"
#include "calc/Checksum.h"
#include "data/Schema.h"
#include "data/cards/DeletedCards.h"
#include "data/sqlite/Connection.h"

namespace benchsupport {

PlainConnection::PlainConnection(const std::filesystem::path& file) {
    // NOMUTEX leaves out SQLite's lock on the connection, so two threads must not use it at the
    // same time.
    if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
        // The message is copied before the close, which frees its text. A failed open can still
        // leave a handle, and the destructor doesn't run when the constructor throws, so it is
        // closed here.
        const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close_v2(db_);
        throw std::runtime_error(message + ": " + file.string());
    }
    sqlite3_busy_timeout(db_, data::Connection::kBusyTimeoutMs);
    Exec("PRAGMA synchronous = FULL");
    // A negative size is in KiB, so this is 8 MiB whatever the page size.
    Exec("PRAGMA cache_size = -8192");
}

PlainConnection::~PlainConnection() {
    sqlite3_close_v2(db_);
}

void PlainConnection::Exec(const char* sql) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
        throw std::runtime_error(std::string(sqlite3_errmsg(db_)) + " in: " + sql);
    }
}

// The caller owns the statement and must finalize it.
sqlite3_stmt* PlainConnection::Prepare(const std::string& sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) {
        throw std::runtime_error(std::string(sqlite3_errmsg(db_)) + " in: " + sql);
    }
    return s;
}

// Leaves the statement un-reset; the caller resets it before binding again, since SQLite refuses
// to bind to a statement still in use.
void PlainConnection::Step(sqlite3_stmt* statement) {
    const int rc = sqlite3_step(statement);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        throw std::runtime_error(sqlite3_errmsg(db_));
    }
}

// Three leading columns, 4 * 31 = 124 day columns and five totals make the 132 parameters.
std::string insertCardSql() {
    std::string columns = "CONTROLE, NOME, MES";
    for (const char* prefix : {"DIA", "H_DIRUNA", "H_NOTURNA", "H_EXTRA"}) {
        for (int d = 1; d <= 31; ++d) {
            columns += std::string(", ") + prefix + std::to_string(d);
        }
    }
    columns += ", T_HDIURNA, T_HNOTURNA, T_EXTRA, H_NOTURNA, H_MENOR";
    std::string values = "?1";
    for (int i = 2; i <= 132; ++i) {
        values += ", ?" + std::to_string(i);
    }
    return "INSERT INTO FICHA (" + columns + ") VALUES (" + values + ")";
}

// Edits the text of insertCardSql, so its spacing around FICHA and VALUES must stay as searched
// for here. LOTE comes last as ?133, which keeps the other numbers valid for the bind functions.
// Those clear all bindings first, so LOTE has to be bound after them.
std::string insertKeptCardSql() {
    std::string sql = insertCardSql();
    sql.replace(sql.find("INTO FICHA ("), 12, "INTO FICHA_EXCLUIDA (");
    sql.replace(sql.find(") VALUES ("), 10, ", LOTE) VALUES (");
    sql.insert(sql.size() - 1, ", ?133");
    return sql;
}

long long plainKeptClearing(const std::filesystem::path& file) {
    std::string columns;
    for (const std::string& c : data::keptColumns("FICHA_EXCLUIDA")) {
        columns += (columns.empty() ? "" : ", ") + c;
    }
    // The same name list serves both sides, so values land in their own columns whatever order the
    // two tables have. The kept rows get LOTE 1.
    const std::string keep =
        "INSERT INTO FICHA_EXCLUIDA (LOTE, " + columns + ") SELECT 1, " + columns + " FROM FICHA";
    PlainConnection plain(file);
    plain.Exec("PRAGMA secure_delete = FAST");
    const long long start = monotonicNs();
    plain.Exec("BEGIN IMMEDIATE");
    plain.Exec(keep.c_str());
    plain.Exec("DELETE FROM FICHA");
    plain.Exec("COMMIT");
    return monotonicNs() - start;
}

namespace {

// Parameter numbers of the columns, in table order.
constexpr int kDia = 4;       // DIA1 is ?4
// 4 + 31 days of DIA + 31 of H_DIRUNA = 66; each further group adds 31. H_DIRUNA, ?35 to ?65, is
// bound by neither function below and so stays NULL.
constexpr int kNoturna = 66;  // H_NOTURNA1
constexpr int kExtra = 97;    // H_EXTRA1
constexpr int kTotals = 128;  // T_HDIURNA, T_HNOTURNA, T_EXTRA, H_NOTURNA, H_MENOR

void text(sqlite3_stmt* s, int index, const std::string& value) {
    // The length is in bytes, not characters, which matters for accented names. SQLITE_TRANSIENT
    // makes SQLite copy the value, as callers pass strings that are gone before the step.
    sqlite3_bind_text(s, index, value.c_str(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
}

}  // namespace

// Days 23 to 31 have a DIA but NULL hours, because the bindings are cleared first. The totals
// agree with 22 worked days: 22 * 0:45 = 16:30 and 22 * 1:30 = 33:00. The H_NOTURNA total, kTotals
// + 3, is left NULL.
void bindStoredCard(sqlite3_stmt* s, int controle) {
    sqlite3_clear_bindings(s);
    sqlite3_bind_int(s, 1, controle);
    text(s, 2, "Funcionário número " + std::to_string(controle) + " da Silva");
    text(s, 3, "Setembro");
    for (int d = 1; d <= 31; ++d) {
        sqlite3_bind_int(s, kDia + d - 1, d);
        if (d <= 22) {
            text(s, kNoturna + d - 1, "00:45:00");
            text(s, kExtra + d - 1, "01:30:00");
        }
    }
    text(s, kTotals, "176:00:00");
    text(s, kTotals + 1, "16:30:00");
    text(s, kTotals + 2, "33:00:00");
    text(s, kTotals + 4, "00:00:00");
}

// Here all 31 days are worked: 31 * 13:30 = 418:30, 31 * 0:30 = 15:30 and 31 * 5:30 = 170:30.
// InsertCardWithDays writes the same hours per day, so a change here must be made there too.
void bindFinalizedCard(sqlite3_stmt* s, int controle) {
    sqlite3_clear_bindings(s);
    sqlite3_bind_int(s, 1, controle);
    text(s, 2, kFinalizedName);
    text(s, 3, kFinalizedMonth);
    for (int d = 1; d <= 31; ++d) {
        sqlite3_bind_int(s, kDia + d - 1, d);
        text(s, kNoturna + d - 1, "00:30:00");
        text(s, kExtra + d - 1, "05:30:00");
    }
    text(s, kTotals, "418:30:00");
    text(s, kTotals + 1, "15:30:00");
    text(s, kTotals + 2, "170:30:00");
    text(s, kTotals + 4, "00:00:00");
}

void fillCards(const std::filesystem::path& file, int count) {
    PlainConnection plain(file);
    // One transaction for all rows means one commit to wait for instead of one per card.
    plain.Exec("BEGIN");
    sqlite3_stmt* insert = plain.Prepare(insertCardSql());
    for (int c = 1; c <= count; ++c) {
        bindStoredCard(insert, c);
        plain.Step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    plain.Exec("COMMIT");
}

namespace {

// Changed whenever bindStoredCard stores other values, so that older prepared cards are not used.
constexpr const char* kCardsVersion = "stored-card-1";

std::filesystem::path cardsFolder() {
    // A variable that is set but empty counts as unset.
    if (const char* folder = std::getenv("DALVEK_BENCH_CARDS_FOLDER"); folder != nullptr && *folder) {
        return folder;
    }
    return std::filesystem::temp_directory_path() / "dalvek-bench-cards";
}

}  // namespace

std::filesystem::path preparedCards(int count) {
    // The checksum goes into the file name, so a change to the schema, the index or the version
    // makes a new file instead of reusing one that no longer fits.
    calc::Checksum sum;
    sum.Add(data::schemaSql());
    sum.Add(data::addedTablesSql());
    sum.Add(data::kCardKeyIndex);
    sum.Add(kCardsVersion);
    const std::filesystem::path folder = cardsFolder();
    const std::filesystem::path file =
        folder / ("cards-" + std::to_string(count) + "-" + std::to_string(sum.Value()) + ".db");
    if (std::filesystem::exists(file)) {
        return file;
    }
    std::filesystem::create_directories(folder);
    // Made aside and renamed into place, so an interrupted run leaves no partial table behind.
    std::string pattern = (folder / "making-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed for " + pattern);
    }
    const std::filesystem::path making = pattern;
    const std::filesystem::path made = data::createDatabase(making);
    // fillCards has closed its connection when it returns, which matters because the rename moves
    // the main file alone.
    fillCards(made, count);
    std::filesystem::rename(made, file);
    std::error_code ec;
    std::filesystem::remove_all(making, ec);
    return file;
}

// No connection may be open on `file`. Its old -wal and -shm go first, since SQLite could
// otherwise apply a log of the former content to the new one.
void copyCards(const std::filesystem::path& file, int count) {
    const std::filesystem::path source = preparedCards(count);
    for (const char* suffix : {"-wal", "-shm"}) {
        std::filesystem::path companion = file;
        companion += suffix;
        std::filesystem::remove(companion);
    }
    std::filesystem::copy_file(source, file, std::filesystem::copy_options::overwrite_existing);
}

}  // namespace benchsupport

namespace benchsupport {

PlainCardTable::PlainCardTable(int cards) : cards_(cards) {
    std::string pattern = (std::filesystem::temp_directory_path() / "dalvek-plain-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed for " + pattern);
    }
    folder_ = pattern;
    const std::filesystem::path file = data::createDatabase(folder_ / "Dados");
    // Replaces the empty database just created, so it has to come before the connection and its
    // statements.
    copyCards(file, cards);
    plain_ = std::make_unique<PlainConnection>(file);
    insert_ = plain_->Prepare(insertCardSql());
    level_ = plain_->Prepare(
        "INSERT INTO CARTAO (CONTROLE, NOME, MES, ANO, CPF_PIS) VALUES (?1, ?2, ?3, ?4, NULL)");
    day_ = plain_->Prepare(
        "INSERT INTO CARTAO_DIA (CONTROLE, DIA, HDIARIA, E1P, S1P, E2P, S2P, HTRAB, HNOTURNA, "
        "HEXTRA, HMENOR, ORIGEM, NSR) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, "
        "NULL)");
    begin_ = plain_->Prepare("BEGIN IMMEDIATE");
    commit_ = plain_->Prepare("COMMIT");
    delete_ = plain_->Prepare("DELETE FROM FICHA WHERE CONTROLE = ?1");
    deleteLevel_ = plain_->Prepare("DELETE FROM CARTAO WHERE CONTROLE = ?1");
    deleteDays_ = plain_->Prepare("DELETE FROM CARTAO_DIA WHERE CONTROLE = ?1");
}

PlainCardTable::~PlainCardTable() {
    for (sqlite3_stmt* s :
         {insert_, level_, day_, begin_, commit_, delete_, deleteLevel_, deleteDays_}) {
        // Statements are finalized before their connection closes, and the folder goes last, once
        // nothing holds its files open.
        sqlite3_finalize(s);
    }
    plain_.reset();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
}

// Without a BEGIN the insert commits by itself, so the time includes that commit as well as the
// binding. Call DeleteCard afterwards to bring the table back to its starting size for the next
// measurement.
long long PlainCardTable::InsertCard() {
    const long long start = monotonicNs();
    bindFinalizedCard(insert_, cards_ + 1);
    plain_->Step(insert_);
    sqlite3_reset(insert_);
    return monotonicNs() - start;
}

// Writes 33 rows in one transaction: one in FICHA, one in CARTAO and 31 in CARTAO_DIA. BEGIN and
// COMMIT are prepared beforehand, so parsing them isn't timed.
long long PlainCardTable::InsertCardWithDays() {
    const int controle = cards_ + 1;
    const long long start = monotonicNs();
    plain_->Step(begin_);
    sqlite3_reset(begin_);
    bindFinalizedCard(insert_, controle);
    plain_->Step(insert_);
    sqlite3_reset(insert_);
    sqlite3_bind_int(level_, 1, controle);
    text(level_, 2, kFinalizedName);
    text(level_, 3, kFinalizedMonth);
    sqlite3_bind_int(level_, 4, 2026);
    plain_->Step(level_);
    sqlite3_reset(level_);
    // In the order of ?3 to ?12. 08:00 to 12:00 and 13:00 to 22:30 make 13:30 worked, 5:30 above
    // the daily 08:00.
    static const char* const kDay[] = {"08:00:00", "08:00:00", "12:00:00", "13:00:00", "22:30:00",
                                       "13:30:00", "00:30:00", "05:30:00", "00:00:00", "digitado"};
    for (int d = 1; d <= 31; ++d) {
        sqlite3_bind_int(day_, 1, controle);
        sqlite3_bind_int(day_, 2, d);
        for (int i = 0; i < 10; ++i) {
            text(day_, i + 3, kDay[i]);
        }
        plain_->Step(day_);
        sqlite3_reset(day_);
    }
    plain_->Step(commit_);
    sqlite3_reset(commit_);
    return monotonicNs() - start;
}

// Also fits after InsertCard: the deletes on CARTAO_DIA and CARTAO then match no row, which SQLite
// doesn't treat as an error.
void PlainCardTable::DeleteCard() {
    plain_->Exec("BEGIN");
    for (sqlite3_stmt* s : {deleteDays_, deleteLevel_, delete_}) {
        sqlite3_bind_int(s, 1, cards_ + 1);
        plain_->Step(s);
        sqlite3_reset(s);
    }
    plain_->Exec("COMMIT");
}

}  // namespace benchsupport
