#pragma once

#include <filesystem>
#include <memory>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace benchsupport {

// A plain SQLite connection with the engine's settings (synchronous = FULL, the same page cache
// and lock wait; the file's journal mode, WAL, is the database's own). Throws
// std::runtime_error.
class PlainConnection {
  public:
    explicit PlainConnection(const std::filesystem::path& file);
    ~PlainConnection();
    PlainConnection(const PlainConnection&) = delete;
    PlainConnection& operator=(const PlainConnection&) = delete;

    sqlite3* db() const { return db_; }
    void Exec(const char* sql);
    sqlite3_stmt* Prepare(const std::string& sql);
    void Step(sqlite3_stmt* statement);  // throws on anything but a row or done

  private:
    sqlite3* db_ = nullptr;
};

// "INSERT INTO FICHA (<every column>) VALUES (?1, ..., ?132)", the columns in table order.
std::string insertCardSql();

// "INSERT INTO FICHA_EXCLUIDA (<every column of FICHA>, LOTE) VALUES (?1, ..., ?132, ?133)":
// a card kept among the deleted, bound as insertCardSql()'s, its batch ?133.
std::string insertKeptCardSql();

// The floor of a clearing that keeps what it removes, on the database `file` (which it leaves
// empty of cards): the two plain statements, INSERT INTO FICHA_EXCLUIDA (LOTE, <columns>)
// SELECT 1, <columns> FROM FICHA and DELETE FROM FICHA, in one write transaction of a plain
// connection with the engine's settings (secure_delete = FAST, as the engine's). Returns how
// long the transaction took, in nanoseconds, the connection's opening left out.
long long plainKeptClearing(const std::filesystem::path& file);

// Binds a stored card of a month with 22 worked days (name, month, the 31 day numbers, extra
// and night hours of the worked days, the four totals) to an insertCardSql() statement.
void bindStoredCard(sqlite3_stmt* insert, int controle);

// Binds the card that the window benchmarks finalize: every one of the 31 days worked 08:00 to
// 12:00 and 13:00 to 22:30 on 8 daily hours, so 05:30 extra and 00:30 night hours a day, as
// the window stores it.
void bindFinalizedCard(sqlite3_stmt* insert, int controle);
inline constexpr const char* kFinalizedName = "José da Conceição Araújo";
inline constexpr const char* kFinalizedMonth = "Março";

// Stores cards 1..count in one transaction (the table must be empty).
void fillCards(const std::filesystem::path& file, int count);

// A database of the program's tables holding cards 1..count (fillCards), made the first time it
// is asked for and kept for later runs in the benchmarks' card folder:
// $DALVEK_BENCH_CARDS_FOLDER, else dalvek-bench-cards in the temporary folder. Its name carries the card count and a checksum of
// the schema (tables and index) and of the cards' contents, so a changed schema makes a new one.
// Throws std::runtime_error (or data::EngineError) when it cannot be made.
std::filesystem::path preparedCards(int count);

// Replaces the database `file`, which nothing may have open, with a copy of
// preparedCards(count): a table of a million cards in about a second instead of a minute.
void copyCards(const std::filesystem::path& file, int count);

}  // namespace benchsupport

namespace benchsupport {

// A card table of its own, outside every alias, holding `cards` stored cards, with a plain
// connection: the floor of storing a card. Removed with the object.
class PlainCardTable {
  public:
    explicit PlainCardTable(int cards);
    ~PlainCardTable();
    PlainCardTable(const PlainCardTable&) = delete;
    PlainCardTable& operator=(const PlainCardTable&) = delete;

    // One plain insert of the finalized card (bindFinalizedCard) numbered after the stored
    // ones, in a transaction of its own; returns how long it took, in nanoseconds.
    long long InsertCard();
    // The same card with the rows the card store keeps beside it, in one transaction: its FICHA
    // row, its CARTAO row and its 31 days in CARTAO_DIA (each day worked 08:00 to 12:00 and
    // 13:00 to 22:30 on 8 daily hours, typed), every statement prepared once. Returns how long
    // it took, in nanoseconds.
    long long InsertCardWithDays();
    // Deletes that card again, with whatever it keeps beside it, so the tables keep their size.
    void DeleteCard();

  private:
    int cards_;
    std::filesystem::path folder_;
    std::unique_ptr<PlainConnection> plain_;
    sqlite3_stmt* insert_ = nullptr;
    sqlite3_stmt* level_ = nullptr;
    sqlite3_stmt* day_ = nullptr;
    sqlite3_stmt* begin_ = nullptr;
    sqlite3_stmt* commit_ = nullptr;
    sqlite3_stmt* delete_ = nullptr;
    sqlite3_stmt* deleteLevel_ = nullptr;
    sqlite3_stmt* deleteDays_ = nullptr;
};

}  // namespace benchsupport

namespace benchsupport {

// The floor of printing every card: one plain statement over the cards in number order, stepped
// with sqlite3_step through a connection with the engine's settings, the columns the printout
// reads taken from each row as they come, and the bytes of each card built as the printout
// builds them (print::appendCardLayout, and the empty lines after every third card); nothing
// written anywhere. Returns how long it took, in nanoseconds, and the bytes built. Throws
// std::runtime_error.
long long plainPrintout(const std::filesystem::path& file, const std::string& company,
                        std::size_t* bytes);

}  // namespace benchsupport
