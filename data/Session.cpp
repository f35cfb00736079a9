#include "data/Session.h"

#include <map>
#include <optional>

#include "data/Connection.h"
#include "data/EngineError.h"

namespace data {

struct Session::Impl {
    std::optional<AliasConfig> config;  // set while the session is open
    std::map<std::string, std::shared_ptr<Connection>> connections;  // by database path

    void Connect() {
        AliasConfig fresh(AliasConfig::DefaultFile());
        fresh.Load();
        connections.clear();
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
    const std::filesystem::path file = DatabaseFile(alias);
    auto& slot = impl_->connections[file.lexically_normal().string()];
    if (slot && slot->StillNamesItsFile() &&
        (!forWriting || (!slot->IsReadOnly() && slot->FileWritableNow()))) {
        return slot;
    }
    slot.reset();
    slot = Connection::Open(file);
    return slot;
}

}  // namespace data
