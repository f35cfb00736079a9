#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace testsupport {

// A plain SQLite connection to a database file, beside the engine: tests look at what the
// engine stored, prepare rows, or hold locks through it. Failures throw std::runtime_error.
class RawDatabase {
public:
    explicit RawDatabase(const std::filesystem::path& file);
    ~RawDatabase();
    RawDatabase(const RawDatabase&) = delete;
    RawDatabase& operator=(const RawDatabase&) = delete;

    void Exec(const std::string& sql);
    // The first column of the first row; nothing for null. Throws when there is no row.
    std::optional<std::int64_t> Int(const std::string& sql);
    std::optional<std::string> Text(const std::string& sql);
    // The first column of every row, as integers.
    std::vector<std::int64_t> Ints(const std::string& sql);

    // Every column of the first row but `except`, as one text "NAME=value|..." (null as "-").
    // Throws when there is no row.
    std::string Row(const std::string& sql, const std::string& except = "");

    // Inserts a card with a number, a name and a month; the other columns stay null.
    void InsertCard(std::int64_t controle, const std::string& nome, const std::string& mes = "");
    // Inserts cards numbered 1 to `count` in one transaction, each with a name of its own.
    void InsertCards(int count);

    sqlite3* Handle() const { return db_; }

private:
    sqlite3* db_ = nullptr;
};

}  // namespace testsupport
