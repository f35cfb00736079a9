#pragma once

#include <filesystem>
#include <memory>
#include <optional>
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
// The folder has a session of its own, over its alias file, for the queries of a test; the
// program's session (data::Session::Default(), which follows XDG_CONFIG_HOME) is disconnected,
// so that it reads this alias file when next used. At the end both sessions are disconnected,
// the environment restored and the folder removed.
class TempDataFolder {
public:
    enum class Tables { Created, None };

    explicit TempDataFolder(Tables tables = Tables::Created);
    ~TempDataFolder();
    TempDataFolder(const TempDataFolder&) = delete;
    TempDataFolder& operator=(const TempDataFolder&) = delete;

    const std::filesystem::path& Root() const { return root_; }
    std::filesystem::path ConfigHome() const { return root_ / "config"; }
    std::filesystem::path AliasFile() const { return ConfigHome() / "dalvek" / "aliases.conf"; }
    std::filesystem::path DataHome() const { return root_ / "share"; }
    std::filesystem::path ProgramFolder() const { return root_ / "programa"; }
    std::filesystem::path DataFolder() const { return ProgramFolder() / "Dados"; }
    std::filesystem::path DatabaseFile() const;

    // The session of the folder's alias file.
    data::Session& Session() const { return *session_; }

private:
    std::filesystem::path root_;
    std::optional<std::string> savedConfigHome_;
    std::optional<std::string> savedDataHome_;
    std::unique_ptr<data::Session> session_;
};

}  // namespace testsupport
