#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace testsupport {

// A temporary folder laid out like an installed program:
//
//   <root>/programa/Dados/dalvek.db   the empty tables (unless asked for none)
//   <root>/config/                    XDG_CONFIG_HOME for the object's life
//   <root>/config/dalvek/aliases.conf "Horas" pointing at programa/Dados/
//
// The default session is reconnected to it. At the end the session is disconnected, the
// environment restored and the folder removed.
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
    std::filesystem::path ProgramFolder() const { return root_ / "programa"; }
    std::filesystem::path DataFolder() const { return ProgramFolder() / "Dados"; }
    std::filesystem::path DatabaseFile() const;

private:
    std::filesystem::path root_;
    std::optional<std::string> savedConfigHome_;
};

// What start-up does with the alias at every start: disconnect the default session, delete
// "Horas" from the alias file (a missing one is no error), add it pointing at the folder
// "Dados/" inside `programFolder`, save the file and reconnect.
void registerHoras(const std::filesystem::path& programFolder);

}  // namespace testsupport
