#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace data {

// The engine's persistent configuration of aliases: an INI file in UTF-8, one section per alias.
// Alias names are matched without regard to case. Lines starting with ';' or '#' are comments.
// A byte-order mark at the start of the file (as some editors save UTF-8) is taken and kept.
// Saving keeps what it does not own as it was read: comments, blank lines, other aliases and
// other settings stay byte for byte; only the lines of an alias that changed are written anew.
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
        bool operator==(const Alias&) const = default;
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
    // Adds a standard alias; throws EngineError when the name is taken, or when a name or value
    // could not be written back as it is (empty name, control characters, '[' or ']' in the
    // name, blanks at either end).
    void AddStandardAlias(const std::string& name, const std::string& path,
                          const std::string& driver);
    // Writes the file atomically (temporary file in the same folder, fsync, rename, fsync of the
    // folder), creating its folder; a symbolic link is followed and the file it names replaced.
    // When the file already holds exactly that text nothing is written. A temporary file left
    // by a save that was killed is removed. Throws EngineError on failure; the old file then
    // stays whole.
    void Save() const;

    const std::filesystem::path& File() const { return file_; }

private:
    struct Entry {
        std::string name;  // as it was added
        Alias alias;
    };
    // One line of the file as read, with its kind.
    struct Line {
        enum class Kind { Other, Section, Setting };  // Other: blank or comment
        Kind kind = Kind::Other;
        std::string text;   // as read, without its end of line
        std::string end;    // "\n", "\r\n", or "" for a last line without one
        std::string key;    // Section: the lower-case alias name; Setting: the upper-case name
        std::string value;  // Setting: the value, trimmed
    };

    std::string Compose() const;

    std::filesystem::path file_;
    std::map<std::string, Entry> aliases_;  // by lower-case name
    std::vector<Line> lines_;               // the file as last read
    std::map<std::string, Alias> read_;     // the aliases as last read, by lower-case name
    bool byteOrderMark_ = false;            // the file as last read began with U+FEFF
};

}  // namespace data
