#pragma once

#include <filesystem>

namespace data::pg {

class PgConnection;

struct CopyReport {
    int cards = 0;               // rows of FICHA copied
    int companyRows = 0;         // rows of Info copied
    int otherRows = 0;           // rows of the tables kept beside them (the days, ...) copied
    bool tablesCreated = false;  // the server had neither table, and the copy made them
};

// Copies an office's SQLite database file (its cards and company rows, and the rows of the tables
// kept beside them) into the server's database, which must hold no row in any of them: the
// tables are made when it has neither FICHA nor Info, and those of a later version that it lacks
// are added. One transaction on each side: the file is read from one state of it, and before the
// server commits, every row is read back and compared with the file column by column (nulls,
// times, accented texts), so the server ends with the file's rows exactly or with nothing.
//
// Values go as the program reads them: integers as numbers, times as "hh:mm:ss" (a time the
// program could not read is refused), texts as they are. Throws EngineError (in Portuguese,
// naming the card and column where it helps) when the file cannot be read, the server's tables
// are not empty, their columns differ from the file's, a value cannot be copied or the check
// finds a difference; PgError when the server fails. Nothing is copied then.
CopyReport copyToServer(const std::filesystem::path& databaseFile, PgConnection& server);

}  // namespace data::pg
