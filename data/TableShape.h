#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace data {

class Connection;

// One way in which a database's tables differ from what the program reads and writes.
struct ShapeProblem {
    enum class Kind {
        MissingTable,    // FICHA or Info is not there
        MissingAddedTable,  // a table a later version keeps beside them (Schema.h) is not there
        MissingColumn,   // a column the program reads or writes is not there
        WrongKind,       // such a column holds another kind of value (a number for a name, ...)
        RequiredColumn,  // NOT NULL without a default: the program's rows leave it empty
        MissingKey,      // the column is not the table's primary key, as the program's schema
                         // makes it (FICHA's CONTROLE: no two cards with one number)
    };
    Kind kind;
    std::string table;     // as the program names it: "FICHA", "Info", "CARTAO_DIA", ...
    std::string column;    // as the file spells it (as the program does, for a missing column or
                           // key); "" for a missing table
    std::string declared;  // WrongKind: the column's declared type as found
    std::string expected;  // WrongKind: the type the program's own schema declares
    bool operator==(const ShapeProblem&) const = default;
};

// A table as a database declares it: its name and its columns, in order.
struct DeclaredColumn {
    std::string name;
    std::string declared;   // the declared type: "VARCHAR(40)", "SMALLINT", "TIME", ...
    bool required = false;  // NOT NULL without a default
    bool rowid = false;     // a key the engine fills by itself (SQLite's INTEGER PRIMARY KEY)
    bool key = false;       // the table's primary key is this column alone
};
struct DeclaredTable {
    std::string name;  // as the database spells it
    std::vector<DeclaredColumn> columns;
};

// A table as the program's own schema declares it (data/schema.sql, data/added-tables.sql), in
// any case; nullptr for a name it does not have. Never throws beyond std::bad_alloc.
const DeclaredTable* programTable(std::string_view name);

// The check below of the tables of any engine: `read` gives the table of a name (in any case),
// or nothing when the database has none. Throws what `read` throws.
std::vector<ShapeProblem> checkTableShape(
    const std::function<std::optional<DeclaredTable>(const std::string&)>& read);

// The tables of an open database checked against the columns the program reads and writes,
// with their kinds, as data/schema.sql and data/added-tables.sql declare them: a missing table or
// column, a column of another kind (any text type for text, SMALLINT or INTEGER for whole numbers,
// TIME for times), a column that every row the program writes would leave without the value it
// requires, and a primary key of the schema's (FICHA's CONTROLE) that the table lacks, or has over
// other columns. The columns the program never uses (H_DIRUNA1 to H_DIRUNA31, H_NOTURNA) may be
// missing.
// Only reads; an empty result means the shape is sound. Throws EngineError when the database
// cannot be read at all.
// A database whose tables are exactly those the program makes (the text SQLite keeps of each is
// the program's own statement) is taken as sound without reading its columns.
std::vector<ShapeProblem> checkTableShape(Connection& connection);
// Whether every table of the program is in the database as the program's own statement made it
// (other tables may be there too). Throws EngineError when the database cannot be read.
bool tablesAsCreated(Connection& connection);
// The same through a connection of its own to the database file, which is never created.
std::vector<ShapeProblem> checkTableShape(const std::filesystem::path& database);

// Each problem in a few words ("falta a tabela Info", "faltam na tabela FICHA as colunas ...");
// the missing columns of a table are named together.
std::vector<std::string> describeShapeProblems(const std::vector<ShapeProblem>& problems);

// The operator's message for a database of the wrong shape, naming the database and every
// missing or unusable column, and, when only tables of a later version are missing, the command
// that adds them to the data folder; "" when `problems` is empty. Lines are separated by '\r'.
std::string tableShapeMessage(const std::string& database,
                              const std::filesystem::path& dataFolder,
                              const std::vector<ShapeProblem>& problems);

// Whether every problem is a missing table of a later version: a database of an older version,
// which the upgrade (upgradeDatabase, upgradeServerTables) makes whole.
bool onlyAddedTablesMissing(const std::vector<ShapeProblem>& problems);

}  // namespace data
