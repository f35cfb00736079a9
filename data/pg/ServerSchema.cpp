#include "data/pg/ServerSchema.h"

#include "data/EngineError.h"
#include "data/Schema.h"
#include "data/pg/PgConnection.h"
#include "data/pg/PgTransaction.h"

namespace data::pg {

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
    connection.ExecScript(std::string(schemaSql()));
}

void createServerTables(PgConnection& connection) {
    PgTransaction transaction(connection);
    createServerTablesInTransaction(connection);
    transaction.Commit();
}

}  // namespace data::pg
