/*
 * Finds the files beside a SQLite database that would make its writes fail, repairs their
 * permission bits where this user owns them, and words the message for those that remain. Both the
 * repair and the message start from the same list, built afresh from the disk on each call. No
 * state is kept between calls, so a message asked for after a repair names just what the repair
 * could not mend.
 */
#include "data/sqlite/CompanionFiles.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace data {

namespace {

// False for a missing file too, so callers must tell absence from refusal themselves.
bool writableNow(const std::filesystem::path& file) {
    return ::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) == 0;
}

std::string userName() {
    // An account without a passwd entry is shown by its number.
    const passwd* pw = ::getpwuid(::geteuid());
    return pw ? pw->pw_name : std::to_string(::geteuid());
}

}  // namespace

std::vector<std::filesystem::path> companionFiles(const std::filesystem::path& database) {
    std::vector<std::filesystem::path> files;
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        files.push_back(database.string() + suffix);
    }
    return files;
}

std::vector<std::filesystem::path> unwritableCompanionFiles(const std::filesystem::path& database) {
    std::vector<std::filesystem::path> unwritable;
    for (const auto& file : companionFiles(database)) {
        struct stat st {};
        // lstat keeps absent companions out of the list; a link that leads nowhere exists for
        // lstat but fails the access check, so it is listed.
        if (::lstat(file.c_str(), &st) == 0 && !writableNow(file)) {
            unwritable.push_back(file);
        }
    }
    return unwritable;
}

void mendCompanionModes(const std::filesystem::path& database) {
    struct stat db {};
    if (::stat(database.c_str(), &db) != 0 || !writableNow(database)) {
        return;
    }
    for (const auto& file : unwritableCompanionFiles(database)) {
        // Opened without following a link, so only a file of our own is ever changed.
        const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        struct stat st {};
        // Bits are only added, never taken away: 0444 beside a database of 0664 becomes 0664. A
        // failed fchmod is not reported; the file simply stays unwritable and is listed again next
        // time.
        if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()) {
            ::fchmod(fd, (st.st_mode | db.st_mode) & 0777);
        }
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

std::string unwritableCompanionFilesMessage(const std::filesystem::path& database) {
    if (!writableNow(database)) {
        return "";
    }
    return companionFilesMessage(database, unwritableCompanionFiles(database));
}

std::string companionFilesMessage(const std::filesystem::path& database,
                                  const std::vector<std::filesystem::path>& files) {
    if (files.empty()) {
        return "";
    }
    std::string names;
    for (std::size_t i = 0; i < files.size(); ++i) {
        // Three names read "a, b e c", two read "a e b".
        names += (i == 0                  ? ""
                  : i + 1 == files.size() ? " e "
                                          : ", ") +
                 files[i].filename().string();
    }
    const bool one = files.size() == 1;
    return "Não é possível gravar no banco de dados " + database.string() + ": " +
           (one ? "o arquivo " : "os arquivos ") + names +
           (one ? ", que fica ao lado dele, não pode ser gravado"
                : ", que ficam ao lado dele, não podem ser gravados") +
           " pelo usuário " + userName() + ".\r" +
           "Peça ao responsável pelo computador que dê a este usuário permissão de gravação " +
           (one ? "nesse arquivo" : "nesses arquivos") +
           ", com os mesmos direitos do banco de dados, e tente de novo. " +
           (one ? "Não apague esse arquivo: ele pode" : "Não apague esses arquivos: eles podem") +
           " guardar fichas ainda não passadas para o banco de dados.";
}

}  // namespace data
