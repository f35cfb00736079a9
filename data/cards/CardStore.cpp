/*
 * Picks the card store for an alias by the kind of database the session connects it to.
 */
#include "data/cards/CardStore.h"

#include "data/Session.h"
#include "data/cards/PgCardStore.h"
#include "data/cards/SqliteCardStore.h"
#include "data/pg/PgDatabase.h"
#include "data/sqlite/SqliteDatabase.h"

namespace data {

std::unique_ptr<CardStore> openCardStore(Session& session, const std::string& alias, int keep) {
    const std::shared_ptr<Database> database = session.Connect(alias);
    if (auto server = std::dynamic_pointer_cast<pg::PgDatabase>(database)) {
        // The store shares ownership of the connection; `keep` goes to the file store alone, as it
        // counts backups of a file.
        return std::make_unique<PgCardStore>(std::move(server),
                                             session.DatabaseFile(alias).parent_path());
    }
    return std::make_unique<SqliteCardStore>(session.DatabaseFile(alias),
                                             sqliteDatabaseOf(session, alias), keep);
}

}  // namespace data
