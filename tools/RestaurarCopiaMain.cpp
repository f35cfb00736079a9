// dalvek-restaurar-copia PASTA_DE_DADOS [COPIA]: lists the backups of a data folder, newest
// first, or brings one of them back into its database (after backing up the tables as they
// are). COPIA is a name from the list or the path of a backup file.
#include <clocale>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "data/Schema.h"
#include "data/cards/Backups.h"
#include "data/Session.h"
#include "data/pg/ServerSettings.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kTool = "dalvek-restaurar-copia";

int list(const data::Backups& backups, const fs::path& folder) {
    const auto found = backups.List();
    if (found.empty()) {
        std::printf("Não há cópias de segurança em %s.\n", backups.Folder().c_str());
        return 0;
    }
    std::printf("Cópias de segurança em %s, da mais recente para a mais antiga:\n",
                backups.Folder().c_str());
    const auto now = data::localNow();
    for (const auto& b : found) {
        std::printf("  %-34s %s%s\n", b.path.filename().c_str(),
                    data::formatLocalTime(b.taken, "%d/%m/%Y às %H:%M:%S").c_str(),
                    b.taken > now ? " (data à frente do relógio: listada como a mais antiga)" : "");
    }
    std::printf("Para restaurar uma delas, feche o programa e rode:\n  %s %s NOME_DA_COPIA\n",
                kTool, folder.c_str());
    return 0;
}

int restore(data::Backups& backups, const fs::path& chosen) {
    // A bare name is one of the folder's backups; anything else is a path.
    const fs::path file = chosen.has_parent_path() ? chosen : backups.Folder() / chosen;
    const fs::path previous = backups.Restore(file);
    if (previous.empty()) {
        std::printf("O banco de dados %s foi criado a partir da cópia %s.\n",
                    backups.Database().c_str(), file.c_str());
    } else {
        if (data::parseBackupFileName(previous)) {
            std::printf("As tabelas como estavam foram guardadas em %s.\n", previous.c_str());
        } else {
            // Its bytes as they were, under a name no backup has.
            std::printf(
                "O banco de dados danificado foi guardado como estava em %s, que não aparece "
                "na lista de cópias.\n",
                previous.c_str());
        }
        std::printf("O banco de dados %s voltou a ser a cópia %s.\n", backups.Database().c_str(),
                    file.c_str());
    }
    // A copy made by an older version lacks the tables added since: they are added, empty.
    const data::Upgrade added = data::upgradeDatabase(backups.Database());
    if (!added.tables.empty()) {
        std::printf("A cópia é de uma versão anterior do programa: as tabelas que faltavam "
                    "foram acrescentadas, vazias.\n");
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");  // the system's texts in the operator's language
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr,
                     "uso: %s PASTA_DE_DADOS           mostra as cópias de segurança\n"
                     "     %s PASTA_DE_DADOS COPIA     restaura a cópia (feche o programa antes)\n",
                     kTool, kTool);
        return 2;
    }
    try {
        const fs::path folder = argv[1];
        data::Backups backups(folder / data::Session::kDatabaseFileName);
        // With a servidor.conf the program reads the cards on the server, never this file: a
        // backup brought back here would change nothing the operator sees.
        if (argc == 3 && fs::exists(folder / data::pg::kServerSettingsFileName)) {
            std::fprintf(stderr,
                         "%s: A pasta %s usa o servidor de dados (%s): uma cópia restaurada "
                         "nela não seria lida pelo programa. Nada foi alterado. Os cartões do "
                         "servidor voltam de uma cópia feita com pg_dump (veja o Leia-me).\n",
                         kTool, folder.c_str(), data::pg::kServerSettingsFileName);
            return 1;
        }
        return argc == 2 ? list(backups, folder) : restore(backups, argv[2]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", kTool, e.what());
        return 1;
    }
}
