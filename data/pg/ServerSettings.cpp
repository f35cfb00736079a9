#include "data/pg/ServerSettings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <set>

#include "base/SystemError.h"
#include "data/EngineError.h"
#include "data/pg/LibPq.h"
#include "data/sqlite/SqlText.h"

namespace data::pg {

namespace {

// Every keyword this libpq knows, from its own table.
const std::set<std::string>& connectionKeywords() {
    static const std::set<std::string> keywords = [] {
        std::set<std::string> names;
        PQconninfoOption* defaults = libpq().PQconndefaults();
        for (const PQconninfoOption* o = defaults; o && o->keyword; ++o) {
            names.insert(o->keyword);
        }
        libpq().PQconninfoFree(defaults);
        return names;
    }();
    return keywords;
}

// Takes off one matching pair of outer quotes and leaves the inside untouched, blanks and
// backslashes included. A lone quote, or two that differ, stays part of the value.
std::string_view unquoted(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

// A fault of the settings file, worded for the operator: its own first line names the file and
// what is wrong with it, with no sentence of a database's before it (no server was reached).
[[noreturn]] void settingsFault(const std::string& text) {
    throw EngineError(text, 0, EngineError::Cause::Worded);
}

// Closes the file descriptor it holds.
class OpenFile {
  public:
    explicit OpenFile(int fd) : fd_(fd) {}
    ~OpenFile() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int Fd() const { return fd_; }

  private:
    int fd_;
};

}  // namespace

std::string conninfoQuoted(std::string_view value) {
    std::string quoted = "'";
    for (const char c : value) {
        // A backslash goes before each of these two characters: it's becomes 'it\'s'.
        if (c == '\\' || c == '\'') {
            quoted += '\\';
        }
        quoted += c;
    }
    return quoted + "'";
}

std::string conninfoFromSettings(std::string_view text, std::string_view origin) {
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);  // the byte-order mark some editors write
    }
    std::map<std::string, int> seenAt;
    std::string conninfo;
    int lineNumber = 0;
    while (!text.empty() || lineNumber == 0) {
        ++lineNumber;
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        line = trimBlanks(line);
        if (line.empty() || line.front() == '#') {
            continue;
        }
        const std::string where =
            std::string(origin) + ", linha " + std::to_string(lineNumber) + ": ";
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            settingsFault(where + "falta o sinal \"=\" entre o nome da configuração e o " +
                          "valor (por exemplo: host = servidor).");
        }
        const std::string key = lowerAscii(trimBlanks(line.substr(0, equals)));
        const std::string_view value = unquoted(trimBlanks(line.substr(equals + 1)));
        if (key.empty()) {
            settingsFault(where + "falta o nome da configuração antes do \"=\".");
        }
        if (key == "password") {
            settingsFault(where +
                          "a senha não pode ficar neste arquivo; guarde-a no arquivo "
                          "~/.pgpass (ou no que PGPASSFILE indica) do usuário que usa o "
                          "programa.");
        }
        if (key.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") != std::string::npos) {
            // Not quoted: a binary file's bytes would only garble the message.
            settingsFault(where + "a linha não é uma configuração no formato nome = valor.");
        }
        if (connectionKeywords().count(key) == 0) {
            settingsFault(where + "\"" + key +
                          "\" não é uma configuração de conexão do PostgreSQL.");
        }
        if (const auto it = seenAt.find(key); it != seenAt.end()) {
            settingsFault(where + "\"" + key + "\" já foi dado na linha " +
                          std::to_string(it->second) + ".");
        }
        if (value.empty()) {
            settingsFault(where + "falta o valor de \"" + key + "\".");
        }
        seenAt.emplace(key, lineNumber);
        conninfo += (conninfo.empty() ? "" : " ") + key + "=" + conninfoQuoted(value);
    }
    return conninfo;
}

std::optional<std::string> readServerSettings(const std::filesystem::path& dataFolder) {
    const std::filesystem::path file = dataFolder / kServerSettingsFileName;
    // Without blocking: a pipe of that name must not hang the start.
    const OpenFile in(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (in.Fd() < 0) {
        const int err = errno;
        std::error_code ec;
        // Nothing of that name: the folder's own file holds the tables. A link that leads
        // nowhere is something at that name, and stops the start as any other fault does.
        if (err == ENOENT && !std::filesystem::exists(std::filesystem::symlink_status(file, ec))) {
            return std::nullopt;
        }
        settingsFault(base::systemError("Não foi possível ler o arquivo", file, err) + ".");
    }
    struct stat st {};
    if (::fstat(in.Fd(), &st) != 0) {
        settingsFault(base::systemError("Não foi possível ler o arquivo", file, errno) + ".");
    }
    if (S_ISDIR(st.st_mode)) {
        settingsFault(file.string() +
                      " é uma pasta, e não o arquivo com as configurações do servidor de dados.");
    }
    if (!S_ISREG(st.st_mode)) {
        settingsFault(file.string() +
                      " não é um arquivo comum, e não pode ser lido como as configurações do "
                      "servidor de dados.");
    }
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(in.Fd(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            settingsFault(base::systemError("Não foi possível ler o arquivo", file, errno) + ".");
        }
        if (n == 0) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    std::string conninfo = conninfoFromSettings(text, file.string());
    // No setting at all would leave libpq its defaults: on the server's own PC, another local
    // database could answer.
    if (conninfo.empty()) {
        settingsFault(file.string() +
                      " não tem nenhuma configuração: escreva nele ao menos o banco de dados do "
                      "servidor (por exemplo: dbname = dalvek).");
    }
    return conninfo;
}

}  // namespace data::pg
