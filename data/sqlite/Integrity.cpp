/*
 * Runs SQLite's built-in consistency checks on a database and words the outcome for the operator.
 * The checks that return text share one helper, which turns both reported rows and a thrown
 * EngineError into the same kind of optional string. The yes-or-no check keeps the two apart: an
 * exception counts as damage only if its result code says so. The message builder opens no
 * database and relies on its caller for the problem text and the newest backup.
 */
#include "data/sqlite/Integrity.h"

#include <sqlite3.h>

#include "data/sqlite/Connection.h"
#include "data/EngineError.h"
#include "data/sqlite/Statement.h"

namespace data {

namespace {

std::optional<std::string> findings(Connection& connection, const char* check) {
    try {
        Statement statement(connection, check);
        std::string found;
        while (statement.Step()) {
            const Value v = statement.ColumnValue(0);
            const std::string line =
                std::holds_alternative<std::string>(v) ? std::get<std::string>(v) : "";
            if (line != "ok") {
                // Findings "a" and "b" come out as "a; b": the separator is added only once some
                // text is there.
                found += (found.empty() ? "" : "; ") + line;
            }
        }
        return found.empty() ? std::nullopt : std::optional(found);
    } catch (const EngineError& e) {
        // An EngineError of any code becomes the result, so text returned here can also mean a
        // failure that isDamage would reject.
        return e.what();
    }
}

}  // namespace

std::optional<std::string> quickCheck(Connection& connection) {
    return findings(connection, "PRAGMA quick_check(5)");
}

std::optional<std::string> quickCheck(const std::filesystem::path& database) {
    try {
        // Opened as for writing, though it only reads: the last connection to close folds the
        // write-ahead log into the database and removes it, which a reading one cannot.
        return quickCheck(*Connection::Open(database));
    } catch (const EngineError& e) {
        // Catches a failure of Open itself, which happens before findings and its own handler are
        // reached.
        return e.what();
    }
}

std::optional<std::string> integrityCheck(Connection& connection) {
    return findings(connection, "PRAGMA integrity_check(5)");
}

bool isDamage(const EngineError& error) {
    // Extended result codes carry the primary code in their low byte: SQLITE_CORRUPT_INDEX, 779,
    // gives 11, SQLITE_CORRUPT.
    const int primary = error.Code() & 0xFF;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

bool foundDamaged(const std::filesystem::path& database) {
    try {
        const auto connection = Connection::Open(database);
        // One finding settles the answer, so the check may stop at the first.
        Statement check(*connection, "PRAGMA quick_check(1)");
        while (check.Step()) {
            const Value v = check.ColumnValue(0);
            if (!std::holds_alternative<std::string>(v) || std::get<std::string>(v) != "ok") {
                return true;
            }
        }
        return false;
    } catch (const EngineError& e) {
        return isDamage(e);
    }
}

std::string damagedDatabaseMessage(const std::filesystem::path& database,
                                   const std::string& problem,
                                   const std::optional<BackupFile>& newest) {
    std::string text = "O banco de dados " + database.string() + " está danificado: " + problem;
    // A problem text already ending in a full stop does not get a second one.
    if (!text.ends_with('.')) {
        text += '.';
    }
    if (!newest) {
        return text + "\rNão há cópia de segurança na pasta " +
               (database.parent_path() / Backups::kFolderName).string() +
               ". Peça ajuda ao suporte antes de continuar.";
    }
    return text + "\rA cópia de segurança mais recente é " + newest->path.filename().string() +
           ", de " + formatLocalTime(newest->taken, "%d/%m/%Y às %H:%M:%S") + ", na pasta " +
           newest->path.parent_path().string() +
           ". Para voltar a ela, feche o programa e use dalvek-restaurar-copia (veja \"Cópias "
           "de segurança\" no Leia-me).";
}

}  // namespace data
