#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace data {

// The text of data/schema.sql: the tables FICHA and Info, empty.
std::string_view schemaSql();

// The text of data/added-tables.sql: the tables that later versions keep beside FICHA and Info
// (the days of the cards, the cards removed, the employees, the calculation options), empty.
std::string_view addedTablesSql();

// One table of addedTablesSql(): its name as the schema spells it, and the statement that
// creates it (with the comment before it), read alike by SQLite and PostgreSQL.
struct AddedTable {
    std::string name;
    std::string sql;
};
// The added tables, in the order of the file. Never throws beyond std::bad_alloc.
const std::vector<AddedTable>& addedTables();

// The command that adds the missing tables to a data folder's database, for the operator's
// messages: "dalvek-criar-tabelas --atualizar <folder>".
std::string upgradeCommand(const std::filesystem::path& dataFolder);

// The index of the card numbers, FICHA_CONTROLE, that an SQLite file of the program carries
// beside its tables: narrow, so the card list counts and lists the cards from a few pages of
// it instead of reading every card. The program works the same without it, only slower on a
// large table. (A server keeps its own index of the key.)
inline constexpr const char* kCardKeyIndex = "FICHA_CONTROLE";

// Creates the database of a data folder (the folder too, when it is missing) with the empty
// tables of schemaSql() and addedTablesSql() and the index kCardKeyIndex, in WAL mode, and returns its path. The
// file appears whole or not at all: it is built under a temporary name and linked into place
// only if no database is there. Throws EngineError, touching nothing, when the folder already
// holds a database (or the journal of one), or when the file cannot be written.
std::filesystem::path createDatabase(const std::filesystem::path& folder);

// Adds the index kCardKeyIndex to an existing database of the program, in one transaction that
// changes nothing else (no table, no row), and returns true; false, changing nothing, when the
// database has it already. Never creates the file. Throws EngineError with SQLite's text and
// the path (no such file, no table FICHA, locked, read-only), nothing changed.
bool addCardKeyIndex(const std::filesystem::path& database);

// What upgradeDatabase added.
struct Upgrade {
    bool cardKeyIndex = false;        // the index kCardKeyIndex
    std::vector<std::string> tables;  // the added tables that were missing, in schema order
    bool Changed() const { return cardKeyIndex || !tables.empty(); }
};

// Adds to an existing database of the program what a newer version creates beside FICHA and
// Info — the index kCardKeyIndex and every added table it lacks, empty — in one transaction
// that changes no table or row it already has. Never creates the file. Throws EngineError with
// SQLite's text and the path (no such file, no table FICHA, locked, read-only), nothing changed.
Upgrade upgradeDatabase(const std::filesystem::path& database);

}  // namespace data
