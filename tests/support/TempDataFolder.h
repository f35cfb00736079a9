#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "data/Session.h"

namespace testsupport {

// A temporary folder laid out like an installed program:
//
//   <root>/programa/Dados/dalvek.db   the empty tables (unless asked for none)
//   <root>/config/                    XDG_CONFIG_HOME for the object's life
//   <root>/config/dalvek/aliases.conf "Horas" pointing at programa/Dados/
//   <root>/share/                     XDG_DATA_HOME for the object's life (the drafts)
//
// or, in the Debian package's layout, with programa/Dados a symbolic link to the data folder
// elsewhere, as /opt/sistema-dalvek/Dados leads to /var/lib/sistema-dalvek/Dados:
//
//   <root>/programa/Dados -> <root>/var/Dados
//
// The folder has a session of its own, over its alias file, for the queries of a test; the
// program's session (data::Session::Default(), which follows XDG_CONFIG_HOME) is disconnected,
// so that it reads this alias file when next used. At the end both sessions are disconnected,
// the environment restored and the folder removed.
class TempDataFolder {
public:
    enum class Tables { Created, None };
    enum class Layout { Plain, Package };

    explicit TempDataFolder(Tables tables = Tables::Created, Layout layout = Layout::Plain);
    ~TempDataFolder();
    TempDataFolder(const TempDataFolder&) = delete;
    TempDataFolder& operator=(const TempDataFolder&) = delete;

    const std::filesystem::path& Root() const { return root_; }
    std::filesystem::path ConfigHome() const { return root_ / "config"; }
    std::filesystem::path AliasFile() const { return ConfigHome() / "dalvek" / "aliases.conf"; }
    std::filesystem::path DataHome() const { return root_ / "share"; }
    std::filesystem::path ProgramFolder() const { return root_ / "programa"; }
    // The data folder as the program names it (through the link, in the package's layout).
    std::filesystem::path DataFolder() const { return ProgramFolder() / "Dados"; }
    // Where the data folder really is: DataFolder() itself, or where its link leads.
    std::filesystem::path RealDataFolder() const;
    std::filesystem::path DatabaseFile() const;

    // The session of the folder's alias file.
    data::Session& Session() const { return *session_; }

private:
    Layout layout_;
    std::filesystem::path root_;
    std::optional<std::string> savedConfigHome_;
    std::optional<std::string> savedDataHome_;
    std::unique_ptr<data::Session> session_;
};

// For INSTANTIATE_TEST_SUITE_P: "Plain" and "Package".
inline std::string layoutName(TempDataFolder::Layout layout) {
    return layout == TempDataFolder::Layout::Package ? "Package" : "Plain";
}
inline void PrintTo(TempDataFolder::Layout layout, std::ostream* out) {
    *out << layoutName(layout);
}

}  // namespace testsupport
