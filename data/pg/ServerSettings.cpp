#include "data/pg/ServerSettings.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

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

std::string_view unquoted(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

}  // namespace

std::string conninfoQuoted(std::string_view value) {
    std::string quoted = "'";
    for (const char c : value) {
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
            throw EngineError(where + "falta o sinal \"=\" entre o nome da configuração e o " +
                              "valor (por exemplo: host = servidor).");
        }
        const std::string key = lowerAscii(trimBlanks(line.substr(0, equals)));
        const std::string_view value = unquoted(trimBlanks(line.substr(equals + 1)));
        if (key.empty()) {
            throw EngineError(where + "falta o nome da configuração antes do \"=\".");
        }
        if (key == "password") {
            throw EngineError(where +
                              "a senha não pode ficar neste arquivo; guarde-a no arquivo "
                              "~/.pgpass (ou no que PGPASSFILE indica) do usuário que usa o "
                              "programa.");
        }
        if (connectionKeywords().count(key) == 0) {
            throw EngineError(where + "\"" + key +
                              "\" não é uma configuração de conexão do PostgreSQL.");
        }
        if (const auto it = seenAt.find(key); it != seenAt.end()) {
            throw EngineError(where + "\"" + key + "\" já foi dado na linha " +
                              std::to_string(it->second) + ".");
        }
        if (value.empty()) {
            throw EngineError(where + "falta o valor de \"" + key + "\".");
        }
        seenAt.emplace(key, lineNumber);
        conninfo += (conninfo.empty() ? "" : " ") + key + "=" + conninfoQuoted(value);
    }
    return conninfo;
}

std::optional<std::string> readServerSettings(const std::filesystem::path& dataFolder) {
    const std::filesystem::path file = dataFolder / kServerSettingsFileName;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        const int err = errno;
        std::error_code ec;
        if (!std::filesystem::exists(std::filesystem::symlink_status(file, ec))) {
            return std::nullopt;
        }
        throw EngineError("Não foi possível ler " + file.string() + ": " + std::strerror(err));
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        throw EngineError("Não foi possível ler " + file.string() + ".");
    }
    return conninfoFromSettings(text.str(), file.string());
}

}  // namespace data::pg
