#include "data/Session.h"

#include <map>

#include "data/EngineError.h"
#include "data/sqlite/SqliteDatabase.h"
#include "data/pg/PgDatabase.h"
#include "data/pg/ServerSettings.h"

namespace data {

struct Session::Impl {
    std::optional<std::filesystem::path> aliasFile;  // none: the program's, looked up anew
    std::optional<AliasConfig> config;               // set while the session is open
    // A data folder with a server settings file stands for a database on that server; any
    // other, for its SQLite file.
    std::map<std::string, std::shared_ptr<Database>> databases;  // by database path or server
    // What each alias asked for so far resolved to while the configuration is as it is: its
    // database file, or the connection string of its server, and the key in `databases`.
    struct Resolved {
        std::filesystem::path file;
        std::optional<std::string> server;
        std::string key;
    };
    std::map<std::string, Resolved> resolved;

    std::filesystem::path File() const {
        return aliasFile ? *aliasFile : AliasConfig::DefaultFile();
    }

    void Connect() {
        AliasConfig fresh(File());
        fresh.Load();
        databases.clear();
        resolved.clear();
        config = std::move(fresh);
    }
};

Session& Session::Default() {
    static Session session;
    return session;
}

Session::Session() : impl_(std::make_unique<Impl>()) {}

Session::Session(std::filesystem::path aliasFile) : impl_(std::make_unique<Impl>()) {
    impl_->aliasFile = std::move(aliasFile);
}

Session::~Session() = default;

std::filesystem::path Session::AliasFile() const {
    return impl_->File();
}

void Session::Close() {
    impl_->databases.clear();
    impl_->resolved.clear();
    impl_->config.reset();
}

void Session::Open() {
    impl_->Connect();
}

bool Session::IsOpen() const {
    return impl_->config.has_value();
}

std::filesystem::path Session::DatabaseFile(const std::string& alias) const {
    if (!impl_->config) {
        impl_->Connect();
    }
    const auto found = impl_->config->Find(alias);
    if (!found) {
        throw EngineError("O alias \"" + alias + "\" não está no arquivo de aliases (" +
                              impl_->config->File().string() + ")",
                          0, EngineError::Cause::AliasMissing);
    }
    if (found->path.empty()) {
        throw EngineError("O alias \"" + alias + "\" não tem caminho no arquivo de aliases (" +
                              impl_->config->File().string() + ")",
                          0, EngineError::Cause::AliasMissing);
    }
    return std::filesystem::path(found->path) / kDatabaseFileName;
}

std::shared_ptr<Database> Session::Connect(const std::string& alias) {
    auto known = impl_->config ? impl_->resolved.find(alias) : impl_->resolved.end();
    if (known == impl_->resolved.end()) {
        Impl::Resolved found;
        found.file = DatabaseFile(alias);
        found.server = pg::readServerSettings(found.file.parent_path());
        found.key =
            found.server ? "server:" + *found.server : found.file.lexically_normal().string();
        known = impl_->resolved.emplace(alias, std::move(found)).first;
    }
    const Impl::Resolved& resolved = known->second;
    auto& database = impl_->databases[resolved.key];
    if (!database) {
        if (resolved.server) {
            database = std::make_shared<pg::PgDatabase>(*resolved.server);
        } else {
            database = std::make_shared<SqliteDatabase>(resolved.file);
        }
    }
    return database;
}

}  // namespace data
