// dalvek-criar-tabelas PASTA: creates the database of a data folder with the empty tables
// FICHA and Info. An existing database is never touched.
//
// dalvek-criar-tabelas --atualizar PASTA: adds to the existing database of a data folder (its
// SQLite file, or the server its servidor.conf names) what a newer version of the program
// creates beside FICHA and Info: the tables of the cards' days, of the cards removed, of the
// employees and of the calculation options, and the index of the card numbers, which makes a
// long card list quick (on a server, FICHA's change counter counting every change of a card,
// which the card lists follow); no table it has and no card is changed.
//
// dalvek-criar-tabelas --servidor CONEXAO, or --servidor-da-pasta PASTA: creates the same
// tables in a PostgreSQL database, named by a libpq connection string or by the folder's
// servidor.conf. Existing tables are never touched.
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "data/EngineError.h"
#include "data/Schema.h"
#include "data/Session.h"
#include "data/pg/PgConnection.h"
#include "data/pg/ServerSchema.h"
#include "data/pg/ServerSettings.h"

namespace {

int createOnServer(const std::string& conninfo) {
    data::pg::PgConnection server(conninfo);
    data::pg::createServerTables(server);
    std::printf("Tabelas FICHA e Info criadas no banco de dados \"%s\" do servidor.\n",
                server.Option("dbname").c_str());
    return 0;
}

std::string conninfoOfFolder(const char* folder) {
    const std::optional<std::string> conninfo = data::pg::readServerSettings(folder);
    if (!conninfo) {
        throw data::EngineError(std::string("A pasta ") + folder + " não tem o arquivo " +
                                data::pg::kServerSettingsFileName + ".");
    }
    return *conninfo;
}

}  // namespace

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        text += (i == 0 ? "" : i + 1 == names.size() ? " e " : ", ") + names[i];
    }
    return text;
}

int upgrade(const char* folder) {
    if (const std::optional<std::string> conninfo = data::pg::readServerSettings(folder)) {
        data::pg::PgConnection server(*conninfo);
        const std::vector<std::string> added = data::pg::upgradeServerTables(server);
        const bool counter = data::pg::upgradeChangeCounter(server);
        if (added.empty() && !counter) {
            std::printf("O banco de dados \"%s\" do servidor já está atualizado: nada foi "
                        "alterado.\n",
                        server.Option("dbname").c_str());
        } else if (!added.empty()) {
            std::printf("%s %s acrescentada%s no banco de dados \"%s\" do servidor.\n",
                        added.size() == 1 ? "Tabela" : "Tabelas", joined(added).c_str(),
                        added.size() == 1 ? "" : "s",
                        server.Option("dbname").c_str());
        }
        if (counter) {
            std::printf(
                "Contador de mudanças das fichas atualizado no banco de dados \"%s\" do "
                "servidor.\n",
                server.Option("dbname").c_str());
        }
        return 0;
    }
    const std::filesystem::path database =
        std::filesystem::path(folder) / data::Session::kDatabaseFileName;
    const data::Upgrade done = data::upgradeDatabase(database);
    if (!done.Changed()) {
        std::printf("%s já está atualizado: nada foi alterado.\n", database.c_str());
        return 0;
    }
    if (!done.tables.empty()) {
        std::printf("%s %s acrescentada%s em %s\n", done.tables.size() == 1 ? "Tabela" : "Tabelas",
                    joined(done.tables).c_str(), done.tables.size() == 1 ? "" : "s",
                    database.c_str());
    }
    if (done.cardKeyIndex) {
        std::printf("Índice das fichas acrescentado em %s\n", database.c_str());
    }
    return 0;
}

int main(int argc, char** argv) {
    const char* self = argc > 0 ? argv[0] : "dalvek-criar-tabelas";
    const bool serverOption = argc >= 2 && (std::strcmp(argv[1], "--servidor") == 0 ||
                                            std::strcmp(argv[1], "--servidor-da-pasta") == 0);
    const bool server = serverOption && argc == 3;
    const bool upgradeOption = argc >= 2 && std::strcmp(argv[1], "--atualizar") == 0;
    if (upgradeOption) {
        if (argc != 3) {
            std::fprintf(stderr, "uso: %s --atualizar PASTA_DE_DADOS\n", self);
            return 2;
        }
        try {
            return upgrade(argv[2]);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "dalvek-criar-tabelas: nada foi alterado: %s\n", e.what());
            return 1;
        }
    }
    if ((argc != 2 || serverOption) && !server) {
        std::fprintf(stderr,
                     "uso: %s PASTA_DE_DADOS\n"
                     "     %s --atualizar PASTA_DE_DADOS\n"
                     "     %s --servidor CONEXAO\n"
                     "     %s --servidor-da-pasta PASTA_DE_DADOS\n",
                     self, self, self, self);
        return 2;
    }
    try {
        if (server) {
            return createOnServer(std::strcmp(argv[1], "--servidor") == 0
                                      ? std::string(argv[2])
                                      : conninfoOfFolder(argv[2]));
        }
        const auto file = data::createDatabase(argv[1]);
        std::printf("Tabelas FICHA e Info criadas em %s\n", file.c_str());
        return 0;
    } catch (const data::EngineError& e) {
        std::fprintf(stderr, "dalvek-criar-tabelas: nada foi criado: %s\n", e.what());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "dalvek-criar-tabelas: nada foi criado: %s\n", e.what());
        return 1;
    }
}
