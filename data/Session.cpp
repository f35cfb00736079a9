#include "data/Session.h"

#include <map>

#include "data/EngineError.h"
#include "data/SqliteDatabase.h"

namespace data {

struct Session::Impl {
    std::optional<std::filesystem::path> aliasFile;  // none: the program's, looked up anew
    std::optional<AliasConfig> config;               // set while the session is open
    // Every alias stands for an SQLite file; another engine would be chosen here, by the alias.
    std::map<std::string, std::shared_ptr<SqliteDatabase>> databases;  // by database path
    // What each alias asked for so far resolved to while the configuration is as it is: its
    // database file, and that file's key in `databases`.
    std::map<std::string, std::pair<std::filesystem::path, std::string>> resolved;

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
        throw EngineError(
            "unknown alias \"" + alias + "\" (" + impl_->config->File().string() + ")", 0,
            EngineError::Cause::AliasMissing);
    }
    if (found->path.empty()) {
        throw EngineError(
            "the alias \"" + alias + "\" has no path (" + impl_->config->File().string() + ")", 0,
            EngineError::Cause::AliasMissing);
    }
    return std::filesystem::path(found->path) / kDatabaseFileName;
}

std::shared_ptr<Database> Session::Connect(const std::string& alias) {
    auto known = impl_->config ? impl_->resolved.find(alias) : impl_->resolved.end();
    if (known == impl_->resolved.end()) {
        std::filesystem::path file = DatabaseFile(alias);
        std::string key = file.lexically_normal().string();
        known =
            impl_->resolved.emplace(alias, std::make_pair(std::move(file), std::move(key))).first;
    }
    auto& database = impl_->databases[known->second.second];
    if (!database) {
        database = std::make_shared<SqliteDatabase>(known->second.first);
    }
    return database;
}

}  // namespace data
