#include "data/pg/ServerSchema.h"

#include <algorithm>

#include "data/EngineError.h"
#include "data/Schema.h"
#include "data/sqlite/SqlText.h"
#include "data/pg/PgConnection.h"
#include "data/pg/PgDatabase.h"
#include "data/pg/PgTransaction.h"

namespace data::pg {

namespace {

// The counter table and its trigger (see ServerSchema.h). The trigger runs before the
// statement, so a writer takes the counter's row lock before any row lock of FICHA: two
// writers queue on it rather than deadlock. It fires always, also for a session that
// replays changes (session_replication_role = replica). ON CONFLICT makes a missing row again. A
// counter left by tables dropped and made again keeps counting from its number, never from 0 again,
// so a number once read never comes back for other keys. A transaction adds one only once,
// at its first change (the settings, local to it, say it did; a savepoint rolled back undoes
// both): others see all its changes or none, and a copy of a million rows, one statement each,
// does not update one row a million times.
constexpr const char* kChangeCounterSql = R"(
CREATE TABLE IF NOT EXISTS dalvek_versoes (
    tabela VARCHAR(63) PRIMARY KEY,
    versao BIGINT NOT NULL
);
INSERT INTO dalvek_versoes VALUES ('ficha', 0) ON CONFLICT (tabela) DO NOTHING;
CREATE OR REPLACE FUNCTION dalvek_conta_mudanca() RETURNS trigger LANGUAGE plpgsql AS $$
DECLARE
    nova BIGINT;
    esta TEXT := pg_current_xact_id()::text;
BEGIN
    IF current_setting('dalvek.transacao_' || TG_TABLE_NAME, true) IS DISTINCT FROM esta THEN
        INSERT INTO dalvek_versoes AS v VALUES (TG_TABLE_NAME, 1)
            ON CONFLICT (tabela) DO UPDATE SET versao = v.versao + 1
            RETURNING v.versao INTO nova;
        PERFORM set_config('dalvek.versao_' || TG_TABLE_NAME, nova::text, true);
        PERFORM set_config('dalvek.transacao_' || TG_TABLE_NAME, esta, true);
    END IF;
    RETURN NULL;
END
$$;
CREATE OR REPLACE TRIGGER dalvek_conta_mudancas
    BEFORE INSERT OR DELETE OR TRUNCATE OR UPDATE ON ficha
    FOR EACH STATEMENT EXECUTE FUNCTION dalvek_conta_mudanca();
ALTER TABLE ficha ENABLE ALWAYS TRIGGER dalvek_conta_mudancas;
)";

// Whether FICHA's change counter is there as this version makes it: enabled, counting every
// INSERT, DELETE, TRUNCATE and UPDATE of any column (an older version counted the UPDATEs of
// CONTROLE only), so that a card corrected under its number moves it too.
constexpr const char* kChangeCounterCurrentSql =
    "SELECT EXISTS (SELECT 1 FROM pg_catalog.pg_trigger t "
    "JOIN pg_catalog.pg_proc p ON p.oid = t.tgfoid "
    "WHERE t.tgrelid = pg_catalog.to_regclass('ficha') AND t.tgname = 'dalvek_conta_mudancas' "
    "AND p.proname = 'dalvek_conta_mudanca' AND t.tgenabled = 'A' AND t.tgtype & 1 = 0 "
    "AND t.tgtype & 60 = 60 AND pg_catalog.cardinality(t.tgattr::int2[]) = 0) "
    "AND pg_catalog.to_regclass('dalvek_versoes') IS NOT NULL";

}  // namespace

std::vector<std::string> existingServerTables(PgConnection& connection) {
    const PgResult found = connection.Exec(
        "SELECT c.relname FROM pg_catalog.pg_class c "
        "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
        "WHERE n.nspname = current_schema() AND c.relname IN ('ficha', 'info') ORDER BY 1");
    std::vector<std::string> names;
    for (int row = 0; row < found.Rows(); ++row) {
        names.emplace_back(found.Text(row, 0));
    }
    return names;
}

namespace {

// The names of the added tables as the server folds them: lower case.
std::string addedServerNames() {
    std::string names = "{";
    for (const AddedTable& table : addedTables()) {
        names += (names.size() > 1 ? "," : "") + lowerAscii(table.name);
    }
    return names + "}";
}

}  // namespace

std::vector<std::string> missingAddedServerTables(PgConnection& connection) {
    const PgResult found = connection.Exec(
        "SELECT c.relname FROM pg_catalog.pg_class c "
        "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
        "WHERE n.nspname = current_schema() AND c.relname = ANY($1::text[])",
        {addedServerNames()});
    std::vector<std::string> present;
    for (int row = 0; row < found.Rows(); ++row) {
        present.emplace_back(found.Text(row, 0));
    }
    std::vector<std::string> missing;
    for (const AddedTable& table : addedTables()) {
        if (std::find(present.begin(), present.end(), lowerAscii(table.name)) == present.end()) {
            missing.push_back(table.name);
        }
    }
    return missing;
}

std::vector<std::string> upgradeServerTablesInTransaction(PgConnection& connection) {
    const std::vector<std::string> existing = existingServerTables(connection);
    if (std::find(existing.begin(), existing.end(), "ficha") == existing.end()) {
        throw EngineError("O banco de dados \"" + connection.Option("dbname") +
                          "\" não tem a tabela FICHA: não há o que atualizar (crie as tabelas "
                          "com dalvek-criar-tabelas --servidor).");
    }
    const std::vector<std::string> missing = missingAddedServerTables(connection);
    for (const AddedTable& table : addedTables()) {
        if (std::find(missing.begin(), missing.end(), table.name) != missing.end()) {
            connection.ExecScript(table.sql);
        }
    }
    return missing;
}

std::vector<std::string> upgradeServerTables(PgConnection& connection) {
    PgTransaction transaction(connection);
    std::vector<std::string> added = upgradeServerTablesInTransaction(connection);
    transaction.Commit();
    return added;
}

bool upgradeChangeCounterInTransaction(PgConnection& connection) {
    const std::vector<std::string> existing = existingServerTables(connection);
    if (std::find(existing.begin(), existing.end(), "ficha") == existing.end()) {
        return false;
    }
    if (connection.Exec(kChangeCounterCurrentSql).Text(0, 0) == "t") {
        return false;
    }
    connection.ExecScript(kChangeCounterSql);
    return true;
}

bool upgradeChangeCounter(PgConnection& connection) {
    PgTransaction transaction(connection);
    const bool changed = upgradeChangeCounterInTransaction(connection);
    transaction.Commit();
    return changed;
}

void createServerTablesInTransaction(PgConnection& connection) {
    const PgResult encoding = connection.Exec(
        "SELECT current_database(), pg_catalog.pg_encoding_to_char(encoding) "
        "FROM pg_catalog.pg_database WHERE datname = current_database()");
    const std::string database(encoding.Text(0, 0));
    if (encoding.Text(0, 1) != "UTF8") {
        throw EngineError("O banco de dados \"" + database + "\" guarda os textos em " +
                          std::string(encoding.Text(0, 1)) +
                          "; as tabelas do programa precisam de um banco em UTF8 (crie-o com "
                          "createdb -E UTF8 -T template0).");
    }
    const std::vector<std::string> existing = existingServerTables(connection);
    if (!existing.empty()) {
        std::string names;
        for (const std::string& name : existing) {
            names += (names.empty() ? "" : " e ") + name;
        }
        throw EngineError("O banco de dados \"" + database + "\" já tem " +
                          (existing.size() == 1 ? "a tabela " : "as tabelas ") + names +
                          ": nada foi alterado.");
    }
    // The tables of later versions that a database without FICHA and Info still has (left by
    // tables dropped to be made again) are taken as they are.
    const std::vector<std::string> missing = missingAddedServerTables(connection);
    connection.ExecScript(std::string(schemaSql()));
    for (const AddedTable& table : addedTables()) {
        if (std::find(missing.begin(), missing.end(), table.name) != missing.end()) {
            connection.ExecScript(table.sql);
        }
    }
    connection.ExecScript(kChangeCounterSql);
}

void createServerTables(PgConnection& connection) {
    PgTransaction transaction(connection);
    createServerTablesInTransaction(connection);
    transaction.Commit();
}

std::vector<ShapeProblem> checkServerTableShape(PgConnection& connection) {
    return checkTableShape([&](const std::string& name) -> std::optional<DeclaredTable> {
        const PgResult columns = connection.Exec(
            "SELECT c.column_name, a.atttypid, a.atttypmod, pg_catalog.format_type(a.atttypid, "
            "a.atttypmod), c.is_nullable = 'NO' AND c.column_default IS NULL, "
            // The table's primary key, when it is this column alone.
            "EXISTS (SELECT 1 FROM pg_catalog.pg_index i WHERE i.indrelid = a.attrelid "
            "AND i.indisprimary AND i.indnatts = 1 AND i.indkey[0] = a.attnum) "
            "FROM information_schema.columns c "
            "JOIN pg_catalog.pg_attribute a ON a.attrelid = pg_catalog.to_regclass($1) "
            "AND a.attname = c.column_name "
            "WHERE c.table_schema = current_schema() AND c.table_name = $2 "
            "ORDER BY c.ordinal_position",
            {quoteIdentifier(lowerAscii(name)), lowerAscii(name)});
        if (columns.Rows() == 0) {
            return std::nullopt;
        }
        DeclaredTable table{lowerAscii(name), {}};
        for (int row = 0; row < columns.Rows(); ++row) {
            // The program's kinds in the file's words; any other type as the server writes it.
            const FieldDef def =
                fieldDefOfType(static_cast<unsigned>(std::stoul(std::string(columns.Text(row, 1)))),
                               std::stoi(std::string(columns.Text(row, 2))));
            std::string declared(columns.Text(row, 3));
            switch (def.kind) {
                case FieldKind::SmallInt:
                    declared = "SMALLINT";
                    break;
                case FieldKind::Integer:
                    declared = "INTEGER";
                    break;
                case FieldKind::Time:
                    declared = "TIME";
                    break;
                case FieldKind::Text:
                    if (def.size > 0) {
                        declared = "VARCHAR(" + std::to_string(def.size) + ")";
                    }
                    break;
            }
            table.columns.push_back({std::string(columns.Text(row, 0)), declared,
                                     columns.Text(row, 4) == "t", false,
                                     columns.Text(row, 5) == "t"});
        }
        return table;
    });
}

std::string serverDatabaseName(const PgConnection& connection) {
    const std::string host = connection.Option("host");
    return "\"" + connection.Option("dbname") + "\" no servidor " + (host.empty() ? "local" : host);
}

}  // namespace data::pg
