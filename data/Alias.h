#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace data {

// The engine's persistent configuration of aliases: an INI file, one section per alias.
//
//   [Horas]
//   TYPE=STANDARD
//   PATH=/home/op/.local/opt/sistema-dalvek/Dados/
//   DEFAULT DRIVER=PARADOX
class AliasConfig {
public:
    struct Alias {
        std::string type;
        std::string path;
        std::string driver;
    };

    // $XDG_CONFIG_HOME/dalvek/aliases.conf, or ~/.config/dalvek/aliases.conf.
    static std::filesystem::path DefaultFile();

    explicit AliasConfig(std::filesystem::path file = DefaultFile());

    // Reads the file. A missing file holds no alias; a damaged one throws EngineError and is
    // left as it is.
    void Load();
    bool HasAlias(const std::string& name) const;
    std::optional<Alias> Find(const std::string& name) const;
    // Removes the alias; a missing alias is not an error.
    void DeleteAlias(const std::string& name);
    // Adds a standard alias; throws EngineError when the name is taken.
    void AddStandardAlias(const std::string& name, const std::string& path,
                          const std::string& driver);
    // Writes the file atomically (temporary file, flush, rename), creating its folder.
    // Throws EngineError on failure; the old file then stays whole.
    void Save() const;

    const std::filesystem::path& File() const { return file_; }

private:
    std::filesystem::path file_;
    std::map<std::string, Alias> aliases_;
};

}  // namespace data
