#include "tests/support/TempDataFolder.h"

#include <cstdlib>
#include <stdexcept>

#include "data/Alias.h"
#include "data/Schema.h"
#include "data/Session.h"
#include "data/StandardQueries.h"

namespace testsupport {

TempDataFolder::TempDataFolder(Tables tables) {
    std::string pattern = (std::filesystem::temp_directory_path() / "dalvek-data-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed for " + pattern);
    }
    root_ = pattern;
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) {
        savedConfigHome_ = old;
    }
    ::setenv("XDG_CONFIG_HOME", ConfigHome().c_str(), 1);
    std::filesystem::create_directories(DataFolder());
    if (tables == Tables::Created) {
        data::createDatabase(DataFolder());
    }
    registerHoras(ProgramFolder());
}

TempDataFolder::~TempDataFolder() {
    data::Session::Default().Close();
    if (savedConfigHome_) {
        ::setenv("XDG_CONFIG_HOME", savedConfigHome_->c_str(), 1);
    } else {
        ::unsetenv("XDG_CONFIG_HOME");
    }
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
}

std::filesystem::path TempDataFolder::DatabaseFile() const {
    return DataFolder() / data::Session::kDatabaseFileName;
}

void registerHoras(const std::filesystem::path& programFolder) {
    auto& session = data::Session::Default();
    session.Close();
    data::AliasConfig config;
    config.Load();
    config.DeleteAlias(data::kAliasHoras);
    std::string path = programFolder.string();
    if (path.empty() || path.back() != '/') {
        path += '/';
    }
    config.AddStandardAlias(data::kAliasHoras, path + "Dados/", "PARADOX");
    config.Save();
    session.Open();
}

}  // namespace testsupport
