/*
 * Parses the alias file into memory, changes the aliases there, and composes a new text around the
 * lines that were read. Load fills three views: the raw lines, the aliases as read, and the live
 * aliases. Adding and deleting touch only the live map; Compose compares it with the aliases as
 * read to decide which lines are copied, rewritten, dropped or appended, and Save puts the result
 * on disk. Load has to come before Save, or the text is composed without the lines already in the
 * file.
 */
#include "data/Alias.h"

#include <sys/stat.h>

#include <optional>
#include <string_view>
#include <system_error>

#include "base/AtomicFile.h"
#include "base/SystemError.h"
#include "base/Utf8.h"
#include "data/EngineError.h"
#include "data/sqlite/SqlText.h"
#include "data/UserFolders.h"

namespace data {

namespace {

constexpr std::size_t kMaxFileSize = 1 << 20;  // far more than any real configuration

// A name or value goes into the file as it is, so it must come back out the same.
void checkWritable(const std::string& what, const std::string& text, bool isName) {
    // Load trims names and values, so blanks at either end would be lost on the way back, and a
    // line break inside would split the line. An empty path or driver is accepted; only a name
    // must have text.
    const bool blankEnds = !text.empty() && (trimBlanks(text).size() != text.size());
    bool control = false;
    // Reading the bytes as unsigned keeps those of multi-byte UTF-8 letters from turning negative
    // and passing for control characters.
    for (unsigned char c : text) {
        control = control || c < 0x20 || c == 0x7F;
    }
    const bool brackets = isName && text.find_first_of("[]") != std::string::npos;
    if ((isName && text.empty()) || blankEnds || control || brackets || !base::isValidUtf8(text)) {
        throw EngineError(what + " inválido para um alias: \"" + text + "\"");
    }
}

// The settings this engine writes for an alias, in the order it writes them.
struct Setting {
    const char* key;
    // A pointer to the member, so that Load and Compose can treat the settings alike in one loop.
    std::string AliasConfig::Alias::*value;
};
// The keys must be in upper case, because Load compares them with the upper-cased key of each
// line.
constexpr Setting kSettings[] = {
    {"TYPE", &AliasConfig::Alias::type},
    {"PATH", &AliasConfig::Alias::path},
    {"DEFAULT DRIVER", &AliasConfig::Alias::driver},
};

}  // namespace

std::filesystem::path AliasConfig::DefaultFile() {
    return userFolder("XDG_CONFIG_HOME", ".config") / "dalvek" / "aliases.conf";
}

AliasConfig::AliasConfig(std::filesystem::path file) : file_(std::move(file)) {}

void AliasConfig::Load() {
    std::optional<std::string> file;
    try {
        file = base::readWholeFile(file_, kMaxFileSize);
    } catch (const base::FileError& e) {
        throw EngineError(base::systemError("Não foi possível ler o arquivo de aliases", e.Path(), e.Error()), 0,
                          EngineError::Cause::AliasUnreadable);
    }
    if (!file) {
        // Everything from an earlier Load is cleared too, or Compose would bring the lines of the
        // vanished file back.
        aliases_.clear();
        lines_.clear();
        read_.clear();
        byteOrderMark_ = false;
        return;
    }
    // A file saved by an editor that marks UTF-8 may begin with the byte-order mark; it is no
    // part of the first line, and a save writes it back.
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    const bool marked = std::string_view(*file).starts_with(kByteOrderMark);
    const std::string_view text =
        std::string_view(*file).substr(marked ? kByteOrderMark.size() : 0);
    if (file->size() > kMaxFileSize) {
        throw EngineError("O arquivo de aliases está danificado (grande demais): " + file_.string(),
                          0, EngineError::Cause::AliasDamaged);
    }

    const auto damaged = [this](int line, const std::string& why) {
        return EngineError("O arquivo de aliases está danificado (linha " + std::to_string(line) +
                               ", " + why + "): " + file_.string(),
                           0, EngineError::Cause::AliasDamaged);
    };
    if (text.find('\0') != std::string::npos || !base::isValidUtf8(text)) {
        throw damaged(1, "não é um arquivo de texto");
    }

    // Parsing fills local containers, and the members are replaced only once the whole file has
    // passed, so a damaged file leaves the aliases already loaded as they were.
    std::map<std::string, Entry> read;
    std::vector<Line> lines;
    // Points into the map above; later insertions into a std::map do not move its entries, so the
    // pointer stays good.
    Entry* section = nullptr;
    std::map<std::string, bool> seenKeys;
    int lineNo = 0;
    std::string_view rest = text;
    while (!rest.empty()) {
        ++lineNo;
        const std::size_t eol = rest.find('\n');
        std::string_view line = rest.substr(0, eol);
        rest = eol == std::string_view::npos ? std::string_view() : rest.substr(eol + 1);
        Line& kept = lines.emplace_back();
        // The line end is kept apart from the text: "PATH=/a" followed by "\r\n" is stored as
        // those two pieces, so a rewritten line can keep its own ending.
        kept.end = eol == std::string_view::npos ? "" : "\n";
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
            kept.end = "\r" + kept.end;
        }
        // Stored before the trimming below, so indentation survives a save.
        kept.text = line;
        line = trimBlanks(line);
        if (line.empty() || line.front() == ';' || line.front() == '#') {
            continue;
        }
        if (line.front() == '[') {
            if (line.back() != ']') {
                throw damaged(lineNo, "seção sem \"]\"");
            }
            // A lone "[" has already failed the test for "]", so the line has at least two
            // characters and the subtraction cannot wrap.
            const std::string name(trimBlanks(line.substr(1, line.size() - 2)));
            if (name.empty() || name.find_first_of("[]") != std::string::npos) {
                throw damaged(lineNo, "nome de alias inválido");
            }
            // The key is in lower case, so "[Horas]" and "[HORAS]" count as the same alias and the
            // second is refused.
            const auto [it, added] = read.emplace(lowerAscii(name), Entry{name, {}});
            if (!added) {
                throw damaged(lineNo, "o alias \"" + name + "\" aparece duas vezes");
            }
            section = &it->second;
            // Keys have to be unique only within one section.
            seenKeys.clear();
            kept.kind = Line::Kind::Section;
            kept.key = it->first;
            continue;
        }
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos || section == nullptr) {
            throw damaged(lineNo, section ? "linha sem \"=\"" : "um valor fora de qualquer alias");
        }
        // The split is at the first "=", so "PATH=/a=b" gives the value "/a=b".
        const std::string key = upperAscii(trimBlanks(line.substr(0, eq)));
        const std::string value(trimBlanks(line.substr(eq + 1)));
        if (key.empty()) {
            throw damaged(lineNo, "um valor sem nome");
        }
        if (seenKeys[key]) {
            throw damaged(lineNo, key + " aparece duas vezes");
        }
        seenKeys[key] = true;
        kept.kind = Line::Kind::Setting;
        kept.key = key;
        kept.value = value;
        for (const Setting& s : kSettings) {
            if (key == s.key) {
                section->alias.*s.value = value;
            }
        }
        // Other settings of an alias mean nothing to this engine; they stay in the file.
    }
    read_.clear();
    // The baseline that Compose compares against; it has to be copied before the parsed map is
    // moved away below.
    for (const auto& [key, entry] : read) {
        read_.emplace(key, entry.alias);
    }
    aliases_ = std::move(read);
    lines_ = std::move(lines);
    byteOrderMark_ = marked;
}

bool AliasConfig::HasAlias(const std::string& name) const {
    return aliases_.count(lowerAscii(name)) != 0;
}

std::optional<AliasConfig::Alias> AliasConfig::Find(const std::string& name) const {
    const auto it = aliases_.find(lowerAscii(name));
    if (it == aliases_.end()) {
        return std::nullopt;
    }
    return it->second.alias;
}

void AliasConfig::DeleteAlias(const std::string& name) {
    // The alias's lines stay in lines_; Compose leaves them out when it finds no live alias for
    // their section.
    aliases_.erase(lowerAscii(name));
}

void AliasConfig::AddStandardAlias(const std::string& name, const std::string& path,
                                   const std::string& driver) {
    checkWritable("Nome", name, true);
    checkWritable("Caminho", path, false);
    checkWritable("Driver", driver, false);
    // The map is keyed by the lower-case name, while the entry keeps the name as given for a new
    // heading and for messages.
    const auto [it, added] =
        aliases_.emplace(lowerAscii(name), Entry{name, Alias{"STANDARD", path, driver}});
    if (!added) {
        throw EngineError("O alias \"" + it->second.name + "\" já existe");
    }
}

// The file as read, with the aliases deleted since dropped, the settings of the aliases changed
// since written anew in their place, and the aliases added since appended.
std::string AliasConfig::Compose() const {
    // New lines follow the ending of the file's first line; an empty file gets "\n".
    const std::string eol = !lines_.empty() && lines_.front().end == "\r\n" ? "\r\n" : "\n";
    std::string out = byteOrderMark_ ? "\xEF\xBB\xBF" : "";
    // Lets the check before appending tell a byte-order mark standing alone from an unfinished
    // last line.
    const std::size_t textStart = out.size();
    const Entry* entry = nullptr;  // the alias of the section being copied, when it was changed
    bool dropped = false;          // whether that section's alias was deleted
    std::map<std::string, bool> placed;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const Line& line = lines_[i];
        if (line.kind == Line::Kind::Section) {
            // An alias deleted and then added again is found here by its lower-case name, so its
            // section keeps its place and its heading as read.
            const auto now = aliases_.find(line.key);
            dropped = now == aliases_.end();
            // Stays null for an unchanged alias, whose lines are then copied as they are. The at()
            // finds its key because lines_ and read_ come from the same Load.
            entry = !dropped && now->second.alias != read_.at(line.key) ? &now->second : nullptr;
            if (dropped) {
                continue;
            }
            placed[line.key] = true;
            out += line.text + line.end;
            // A setting of its own that a changed section lacks goes right under its name.
            for (const Setting& s : kSettings) {
                // Starting as present for an unchanged section means nothing is added to it.
                // Otherwise the search runs to the next heading, and the empty key of comments and
                // blank lines matches no setting.
                bool present = entry == nullptr;
                for (std::size_t j = i + 1;
                     j < lines_.size() && lines_[j].kind != Line::Kind::Section; ++j) {
                    present = present || lines_[j].key == s.key;
                }
                if (!present) {
                    out +=
                        (line.end.empty() ? eol : "") + s.key + "=" + entry->alias.*s.value + eol;
                }
            }
            continue;
        }
        // Only the settings go with a deleted alias; comments and blank lines under its heading
        // are still copied.
        if (line.kind == Line::Kind::Setting && dropped) {
            continue;
        }
        const Setting* own = nullptr;
        for (const Setting& s : kSettings) {
            own = line.kind == Line::Kind::Setting && line.key == s.key ? &s : own;
        }
        // Just the settings whose value differs are rewritten: with the path changed from /a to
        // /b, "Path = /a" becomes "PATH=/b", while an unchanged TYPE line keeps its spelling and
        // spacing.
        if (entry != nullptr && own != nullptr && entry->alias.*own->value != line.value) {
            out += std::string(own->key) + "=" + entry->alias.*own->value + line.end;
        } else {
            out += line.text + line.end;
        }
    }
    for (const auto& [key, added] : aliases_) {
        if (placed.count(key) != 0) {
            continue;
        }
        // A last line without an ending is closed first, or the new heading would run on behind
        // it.
        if (out.size() > textStart && out.back() != '\n') {
            out += eol;
        }
        out += "[" + added.name + "]" + eol;
        for (const Setting& s : kSettings) {
            out += std::string(s.key) + "=" + added.alias.*s.value + eol;
        }
        out += eol;
    }
    return out;
}

void AliasConfig::Save() const {
    const std::string text = Compose();
    // A link is kept a link: the file it names is the one replaced.
    const std::filesystem::path target = base::followSymlinks(file_);
    // A bare file name has no parent path, so the current folder stands in for it.
    const std::filesystem::path folder =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        throw EngineError(base::systemError("Não foi possível criar a pasta", folder, ec.value()),
                          0, EngineError::Cause::AliasUnwritable);
    }
    // Done before the comparison below, which can return early, so leftovers go even when there is
    // nothing to write.
    base::removeStaleTemporaries(target);
    try {
        // The new text's length serves as the limit, since a longer file could not be equal
        // anyway. A missing file gives an empty optional, which equals no text, so the write goes
        // ahead.
        if (base::readWholeFile(target, text.size()) == text) {
            return;  // nothing to write: the file stays as it is, and so does its disk
        }
    } catch (const base::FileError&) {
        // A file that cannot be read now is written over all the same.
    }
    struct stat old {};
    // An existing file passes its permission bits on to its replacement, with the mask taking off
    // the file type; a new file gets 0644.
    const mode_t mode = ::stat(target.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
    try {
        base::replaceFile(target, text, mode);
    } catch (const base::FileError& e) {
        throw EngineError(base::systemError("Não foi possível gravar o arquivo de aliases", e.Path(), e.Error()), 0,
                          EngineError::Cause::AliasUnwritable);
    }
}

}  // namespace data
