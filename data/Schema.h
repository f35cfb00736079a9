#pragma once

#include <filesystem>
#include <string_view>

namespace data {

// The text of data/schema.sql: the tables FICHA and Info, empty.
std::string_view schemaSql();

// Creates the database of a data folder (the folder too, when it is missing) with the empty
// tables of schemaSql(), in WAL mode, and returns its path. The file appears whole or not at
// all: it is built under a temporary name and linked into place only if no database is there.
// Throws EngineError, touching nothing, when the folder already holds a database (or the
// journal of one), or when the file cannot be written.
std::filesystem::path createDatabase(const std::filesystem::path& folder);

}  // namespace data
