#pragma once

#include <filesystem>
#include <string_view>

namespace data {

// The text of data/schema.sql: the tables FICHA and Info, empty.
std::string_view schemaSql();

// The index of the card numbers, FICHA_CONTROLE, that an SQLite file of the program carries
// beside its tables: narrow, so the card list counts and lists the cards from a few pages of
// it instead of reading every card. The program works the same without it, only slower on a
// large table. (A server keeps its own index of the key.)
inline constexpr const char* kCardKeyIndex = "FICHA_CONTROLE";

// Creates the database of a data folder (the folder too, when it is missing) with the empty
// tables of schemaSql() and the index kCardKeyIndex, in WAL mode, and returns its path. The
// file appears whole or not at all: it is built under a temporary name and linked into place
// only if no database is there. Throws EngineError, touching nothing, when the folder already
// holds a database (or the journal of one), or when the file cannot be written.
std::filesystem::path createDatabase(const std::filesystem::path& folder);

// Adds the index kCardKeyIndex to an existing database of the program, in one transaction that
// changes nothing else (no table, no row), and returns true; false, changing nothing, when the
// database has it already. Never creates the file. Throws EngineError with SQLite's text and
// the path (no such file, no table FICHA, locked, read-only), nothing changed.
bool addCardKeyIndex(const std::filesystem::path& database);

}  // namespace data
