#include "data/Session.h"

#include <map>
#include <optional>

#include "data/CompanionFiles.h"
#include "data/Connection.h"
#include "data/EngineError.h"

namespace data {

struct Session::Impl {
    std::optional<AliasConfig> config;  // set while the session is open
    std::map<std::string, std::shared_ptr<Connection>> connections;  // by database path
    // What each alias asked for so far resolved to while the configuration is as it is: its
    // database file, and that file's key in `connections`.
    std::map<std::string, std::pair<std::filesystem::path, std::string>> resolved;

    void Connect() {
        AliasConfig fresh(AliasConfig::DefaultFile());
        fresh.Load();
        connections.clear();
        resolved.clear();
        config = std::move(fresh);
    }
};

Session& Session::Default() {
    static Session session;
    return session;
}

Session::Session() : impl_(std::make_unique<Impl>()) {}
Session::~Session() = default;

void Session::Close() {
    impl_->connections.clear();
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
        throw EngineError("unknown alias \"" + alias + "\" (" + impl_->config->File().string() +
                          ")");
    }
    if (found->path.empty()) {
        throw EngineError("the alias \"" + alias + "\" has no path (" +
                          impl_->config->File().string() + ")");
    }
    return std::filesystem::path(found->path) / kDatabaseFileName;
}

Connection& Session::ReadConnection(const std::string& alias) {
    return *Connect(alias, false);
}

std::shared_ptr<Connection> Session::Connect(const std::string& alias, bool forWriting) {
    auto known = impl_->config ? impl_->resolved.find(alias) : impl_->resolved.end();
    if (known == impl_->resolved.end()) {
        std::filesystem::path file = DatabaseFile(alias);
        std::string key = file.lexically_normal().string();
        known =
            impl_->resolved.emplace(alias, std::make_pair(std::move(file), std::move(key))).first;
    }
    const std::filesystem::path& file = known->second.first;
    auto& slot = impl_->connections[known->second.second];
    if (slot && slot->StillNamesItsFile() && (!forWriting || slot->CanWriteNow())) {
        return slot;
    }
    slot.reset();
    if (forWriting) {
        mendCompanionModes(file);
    }
    slot = Connection::Open(file);
    return slot;
}

}  // namespace data
