#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "data/sqlite/Connection.h"
#include "data/Schema.h"
#include "data/Session.h"
#include "data/sqlite/SqliteDatabase.h"

// Small helpers of the safety tests: databases of any shape, and files as bytes.
namespace safety {

// The SQLite connection through which the session reads, or writes, an alias's database.
inline std::shared_ptr<data::Connection> sqliteConnection(data::Session& session,
                                                          const std::string& alias,
                                                          bool forWriting) {
    const auto database = data::sqliteDatabaseOf(session, alias);
    return forWriting ? database->ForWriting() : database->ForReading();
}

inline std::string bytesOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The file with exactly these bytes, its folder made when missing.
inline void writeBytes(const std::filesystem::path& file, const std::string& bytes) {
    if (file.has_parent_path()) {
        std::filesystem::create_directories(file.parent_path());
    }
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// A temporary folder of the test's own, removed with everything in it at the end.
class TempFolder {
  public:
    TempFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "dalvek-safety-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed for " + pattern);
        }
        path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& Path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// The program's schema with some of its text replaced, each pair once: a damaged shape.
// The program's schema (FICHA and Info, then the tables added beside them) with each `from`
// replaced by its `to`.
inline std::string schemaWith(const std::vector<std::pair<std::string, std::string>>& changes) {
    std::string sql = std::string(data::schemaSql()) + std::string(data::addedTablesSql());
    for (const auto& [from, to] : changes) {
        const std::size_t at = sql.find(from);
        EXPECT_NE(at, std::string::npos) << "not in the schema: " << from;
        if (at != std::string::npos) {
            sql.replace(at, from.size(), to);
        }
    }
    return sql;
}

// A new database file made by running `sql`, in the program's journal mode.
inline void makeDatabase(const std::filesystem::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    const int rc =
        sqlite3_exec(db, ("PRAGMA journal_mode = WAL;" + sql).c_str(), nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "") << " in: " << sql;
    sqlite3_free(error);
    sqlite3_close(db);
}

}  // namespace safety
