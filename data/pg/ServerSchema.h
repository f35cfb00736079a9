#pragma once

#include <string>
#include <vector>

#include "data/TableShape.h"

namespace data::pg {

class PgConnection;

// The two tables on a PostgreSQL server are made from the same schema text as the SQLite file:
// VARCHAR(n) keeps its length in characters, SMALLINT and INTEGER are the server's 16- and
// 32-bit integers, TIME is its time of day without time zone, and CONTROLE is FICHA's primary
// key. The names are unquoted, so the server keeps them in lower case ("ficha", "nome_empresa")
// and the program's queries find them in any case ("Select * from Ficha order by Controle").

// FICHA counts its changes: a statement-level trigger adds one, in the writer's transaction, to
// FICHA's row of the counter table before the transaction's first INSERT, DELETE, TRUNCATE or
// UPDATE (of any column: a card corrected under its number counts too), whoever sends it, and
// leaves the new number in the transaction's setting
// kVersionSetting + the table's name, for the statement's RETURNING (ServerKeys.h). Made with the
// two tables; a server whose tables were made without it still works, reading the keys on every
// opening.
inline constexpr const char* kChangeCounterTable = "dalvek_versoes";
inline constexpr const char* kChangeCounterFunction = "dalvek_conta_mudanca";
inline constexpr const char* kVersionSetting = "dalvek.versao_";

// Which of the program's tables ("ficha", "info") the database already has in its current
// schema. Throws PgError.
std::vector<std::string> existingServerTables(PgConnection& connection);

// Which of the tables that later versions keep beside them (Schema.h's addedTables) the
// database lacks, as the schema spells them, in schema order. Throws PgError.
std::vector<std::string> missingAddedServerTables(PgConnection& connection);

// Adds to the database the added tables it lacks, empty, in one transaction that changes no
// table or row it already has; returns their names. Throws EngineError when the database has no
// table FICHA (nothing to upgrade), PgError when the server refuses; nothing changed then.
std::vector<std::string> upgradeServerTables(PgConnection& connection);
// The same inside a transaction the caller holds and commits.
std::vector<std::string> upgradeServerTablesInTransaction(PgConnection& connection);

// Makes FICHA's change counter as this version makes it, on a database whose tables an older
// version made: the counter table and its trigger when missing, the trigger counting every
// UPDATE where it counted those of CONTROLE only, enabled. Returns whether anything changed;
// false, changing nothing, on a database without FICHA or with the counter as it should be.
// No row of the program's tables changes. Throws PgError when the server refuses (the tables
// belong to another user); nothing changed then.
bool upgradeChangeCounter(PgConnection& connection);
// The same inside a transaction the caller holds and commits.
bool upgradeChangeCounterInTransaction(PgConnection& connection);

// Creates FICHA and Info and the added tables it lacks, empty, with FICHA's change counter, in
// the connection's database, in one transaction. Throws EngineError, creating nothing, when
// FICHA or Info (or anything of that name) exists already or the database does not keep its texts in UTF-8; PgError when the server refuses.
void createServerTables(PgConnection& connection);

// The same inside a transaction the caller holds and commits.
void createServerTablesInTransaction(PgConnection& connection);

// The two tables on the server checked as checkTableShape checks a file's, from the server's
// catalogue (information_schema): a missing table or column, a column of another kind, a
// required column the program leaves empty, a FICHA whose CONTROLE is not its primary key (the
// engine then knows no key of its rows). Only reads. Throws PgError.
std::vector<ShapeProblem> checkServerTableShape(PgConnection& connection);

// How the operator's messages name the database: "dalvek" no servidor <host>. Never throws.
std::string serverDatabaseName(const PgConnection& connection);

}  // namespace data::pg
