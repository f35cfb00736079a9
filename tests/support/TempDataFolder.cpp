#include "tests/support/TempDataFolder.h"

#include <cstdlib>
#include <stdexcept>

#include "data/Schema.h"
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
    session_ = std::make_unique<data::Session>(AliasFile());
    data::registerHoras(*session_, ProgramFolder());
    data::Session::Default().Close();
}

TempDataFolder::~TempDataFolder() {
    session_->Close();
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

}  // namespace testsupport
