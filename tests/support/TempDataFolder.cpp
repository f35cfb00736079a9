/*
 * Builds a throwaway program folder and turns the process's XDG variables towards it. The
 * variables are set before the session is opened and the default one closed, and the directories
 * exist before tables are created in them. Since the environment belongs to the whole process,
 * objects that overlap must end in reverse order to restore it properly.
 */
#include "tests/support/TempDataFolder.h"

#include <cstdlib>
#include <stdexcept>
#include <tuple>
#include <utility>

#include "data/Schema.h"
#include "data/StandardQueries.h"

namespace testsupport {

TempDataFolder::TempDataFolder(Tables tables, Layout layout) : layout_(layout) {
    // mkdtemp replaces the six X's in place, so pattern holds the real folder name afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "dalvek-data-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed for " + pattern);
    }
    root_ = pattern;
    for (auto& [variable, saved, value] :
         {std::tuple<const char*, std::optional<std::string>&, std::filesystem::path>{
              "XDG_CONFIG_HOME", savedConfigHome_, ConfigHome()},
          {"XDG_DATA_HOME", savedDataHome_, DataHome()}}) {
        // A variable that was not set leaves saved empty, and the destructor then unsets it
        // instead of leaving it as an empty string.
        if (const char* old = std::getenv(variable)) {
            saved = old;
        }
        ::setenv(variable, value.c_str(), 1);
    }
    if (layout == Layout::Package) {
        std::filesystem::create_directories(RealDataFolder());
        std::filesystem::create_directories(ProgramFolder());
        // The link's parent, the program folder, has to exist by now.
        std::filesystem::create_directory_symlink(RealDataFolder(), DataFolder());
    } else {
        std::filesystem::create_directories(DataFolder());
    }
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
    for (const auto& [variable, saved] : {std::pair<const char*, const std::optional<std::string>&>{
                                              "XDG_CONFIG_HOME", savedConfigHome_},
                                          {"XDG_DATA_HOME", savedDataHome_}}) {
        if (saved) {
            ::setenv(variable, saved->c_str(), 1);
        } else {
            ::unsetenv(variable);
        }
    }
    // The error_code form reports failure without throwing, as a destructor needs. A symbolic link
    // is removed itself, not followed; its target lies under the root and goes with it.
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
}

std::filesystem::path TempDataFolder::RealDataFolder() const {
    return layout_ == Layout::Package ? root_ / "var" / "Dados" : DataFolder();
}

std::filesystem::path TempDataFolder::DatabaseFile() const {
    return DataFolder() / data::Session::kDatabaseFileName;
}

}  // namespace testsupport
