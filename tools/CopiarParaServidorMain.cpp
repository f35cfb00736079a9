// dalvek-copiar-para-servidor PASTA_DE_DADOS [CONEXAO]: copies the cards and the company row of
// the data folder's SQLite file into an empty PostgreSQL database, named by a libpq connection
// string or, without one, by the folder's servidor.conf. Checked value by value before the
// server commits; on any failure nothing is copied.
#include <cstdio>
#include <exception>
#include <optional>
#include <string>

#include "data/EngineError.h"
#include "data/Session.h"
#include "data/pg/PgConnection.h"
#include "data/pg/ServerCopy.h"
#include "data/pg/ServerSettings.h"

namespace {

// Turns the command line into one copy run and reports its outcome in Portuguese. main settles the
// connection string first, then opens the server connection and hands it with the SQLite path to
// copyToServer, whose report supplies the counts printed. Failures thrown along the way end in a
// single handler. The exit code is 0 after a copy, 1 after a failure and 2 for a wrong number of
// arguments.
std::string plural(int n, const char* one, const char* many) {
    // Only exactly 1 takes the singular, so 0 gives "0 fichas" and 1 gives "1 ficha".
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "uso: %s PASTA_DE_DADOS [CONEXAO]\n",
                     argc > 0 ? argv[0] : "dalvek-copiar-para-servidor");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    try {
        std::optional<std::string> conninfo;
        if (argc == 3) {
            conninfo = argv[2];
        } else {
            // The folder's settings are read only when no connection was given, so an explicit one
            // wins over them.
            conninfo = data::pg::readServerSettings(folder);
            if (!conninfo) {
                throw data::EngineError("A pasta " + folder.string() + " não tem o arquivo " +
                                        data::pg::kServerSettingsFileName +
                                        ": dê a conexão do servidor depois da pasta.");
            }
        }
        const std::filesystem::path file = folder / data::Session::kDatabaseFileName;
        // The dereference holds because a missing setting has already thrown above.
        data::pg::PgConnection server(*conninfo);
        const data::pg::CopyReport report = data::pg::copyToServer(file, server);
        // Empty when no such rows were copied, so the sentence below closes up without an empty
        // pair of parentheses.
        const std::string others =
            report.otherRows == 0
                ? std::string()
                : " (e " +
                      plural(report.otherRows, "linha das tabelas dos dias, dos cartões excluídos, "
                                               "dos funcionários e das regras",
                             "linhas das tabelas dos dias, dos cartões excluídos, dos "
                             "funcionários e das regras") +
                      ")";
        // The temporary strings behind these c_str() pointers last until the whole printf call
        // ends.
        std::printf(
            "%s%s e %s%s copiadas de %s para o banco de dados \"%s\" do servidor; cada "
            "valor foi conferido.\n",
            report.tablesCreated ? "Tabelas FICHA e Info criadas; " : "",
            plural(report.cards, "ficha", "fichas").c_str(),
            plural(report.companyRows, "linha da tabela Info", "linhas da tabela Info").c_str(),
            others.c_str(), file.c_str(), server.Option("dbname").c_str());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "dalvek-copiar-para-servidor: nada foi copiado: %s\n", e.what());
        return 1;
    }
}
