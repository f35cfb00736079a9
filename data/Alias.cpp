#include "data/Alias.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <system_error>

#include "base/SystemError.h"
#include "base/Utf8.h"
#include "data/EngineError.h"
#include "data/SqlText.h"

namespace data {

namespace {

constexpr std::size_t kMaxFileSize = 1 << 20;  // far more than any real configuration

// A name or value goes into the file as it is, so it must come back out the same.
void checkWritable(const std::string& what, const std::string& text, bool isName) {
    const bool blankEnds = !text.empty() && (trimBlanks(text).size() != text.size());
    bool control = false;
    for (unsigned char c : text) {
        control = control || c < 0x20 || c == 0x7F;
    }
    const bool brackets = isName && text.find_first_of("[]") != std::string::npos;
    if ((isName && text.empty()) || blankEnds || control || brackets || !base::isValidUtf8(text)) {
        throw EngineError("invalid alias " + what + ": \"" + text + "\"");
    }
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return fd_; }
    int Release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

std::filesystem::path AliasConfig::DefaultFile() {
    std::filesystem::path base;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && *xdg && std::filesystem::path(xdg).is_absolute()) {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !*home) {
            const passwd* pw = ::getpwuid(::getuid());
            home = pw ? pw->pw_dir : "/";
        }
        base = std::filesystem::path(home) / ".config";
    }
    return base / "dalvek" / "aliases.conf";
}

AliasConfig::AliasConfig(std::filesystem::path file) : file_(std::move(file)) {}

void AliasConfig::Load() {
    FileDescriptor fd(::open(file_.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.Get() < 0) {
        if (errno == ENOENT) {
            aliases_.clear();
            return;
        }
        throw EngineError(base::systemError("cannot read the alias file", file_, errno));
    }
    std::string text;
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            throw EngineError(base::systemError("cannot read the alias file", file_, errno));
        }
        if (n == 0) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(n));
        if (text.size() > kMaxFileSize) {
            throw EngineError("the alias file is damaged (too large): " + file_.string());
        }
    }

    const auto damaged = [this](int line, const std::string& why) {
        return EngineError("the alias file is damaged (line " + std::to_string(line) + ", " + why +
                           "): " + file_.string());
    };
    if (text.find('\0') != std::string::npos || !base::isValidUtf8(text)) {
        throw damaged(1, "not a text file");
    }

    std::map<std::string, Entry> read;
    Entry* section = nullptr;
    std::map<std::string, bool> seenKeys;
    int lineNo = 0;
    std::string_view rest(text);
    while (!rest.empty()) {
        ++lineNo;
        const std::size_t eol = rest.find('\n');
        std::string_view line = rest.substr(0, eol);
        rest = eol == std::string_view::npos ? std::string_view() : rest.substr(eol + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        line = trimBlanks(line);
        if (line.empty() || line.front() == ';' || line.front() == '#') {
            continue;
        }
        if (line.front() == '[') {
            if (line.back() != ']') {
                throw damaged(lineNo, "unclosed section");
            }
            const std::string name(trimBlanks(line.substr(1, line.size() - 2)));
            if (name.empty() || name.find_first_of("[]") != std::string::npos) {
                throw damaged(lineNo, "bad alias name");
            }
            const auto [it, added] = read.emplace(lowerAscii(name), Entry{name, {}});
            if (!added) {
                throw damaged(lineNo, "alias \"" + name + "\" given twice");
            }
            section = &it->second;
            seenKeys.clear();
            continue;
        }
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos || section == nullptr) {
            throw damaged(lineNo, section ? "no '=' in the line" : "a value outside any alias");
        }
        const std::string key = upperAscii(trimBlanks(line.substr(0, eq)));
        const std::string value(trimBlanks(line.substr(eq + 1)));
        if (key.empty()) {
            throw damaged(lineNo, "a value without a name");
        }
        if (seenKeys[key]) {
            throw damaged(lineNo, key + " given twice");
        }
        seenKeys[key] = true;
        if (key == "TYPE") {
            section->alias.type = value;
        } else if (key == "PATH") {
            section->alias.path = value;
        } else if (key == "DEFAULT DRIVER") {
            section->alias.driver = value;
        }
        // Other settings of an alias mean nothing to this engine and are not kept.
    }
    aliases_ = std::move(read);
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
    aliases_.erase(lowerAscii(name));
}

void AliasConfig::AddStandardAlias(const std::string& name, const std::string& path,
                                   const std::string& driver) {
    checkWritable("name", name, true);
    checkWritable("path", path, false);
    checkWritable("driver", driver, false);
    const auto [it, added] =
        aliases_.emplace(lowerAscii(name), Entry{name, Alias{"STANDARD", path, driver}});
    if (!added) {
        throw EngineError("the alias \"" + it->second.name + "\" already exists");
    }
}

void AliasConfig::Save() const {
    std::string text;
    for (const auto& [key, entry] : aliases_) {
        text += "[" + entry.name + "]\n";
        text += "TYPE=" + entry.alias.type + "\n";
        text += "PATH=" + entry.alias.path + "\n";
        text += "DEFAULT DRIVER=" + entry.alias.driver + "\n\n";
    }

    const std::filesystem::path folder =
        file_.has_parent_path() ? file_.parent_path() : std::filesystem::path(".");
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        throw EngineError(base::systemError("cannot create the folder", folder, ec.value()));
    }

    // Written beside the file and renamed over it: a reader, or a crash, sees the old file
    // whole or the new one whole, never a part of either.
    std::string temp = (folder / (file_.filename().string() + ".XXXXXX")).string();
    FileDescriptor fd(::mkostemp(temp.data(), O_CLOEXEC));
    if (fd.Get() < 0) {
        throw EngineError(base::systemError("cannot write the alias file", file_, errno));
    }
    const auto fail = [&](int err) {
        ::unlink(temp.c_str());
        return EngineError(base::systemError("cannot write the alias file", file_, err));
    };
    struct stat old {};
    const mode_t mode = ::stat(file_.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
    if (::fchmod(fd.Get(), mode) != 0 || !writeAll(fd.Get(), text) || ::fsync(fd.Get()) != 0) {
        throw fail(errno);
    }
    if (::close(fd.Release()) != 0 || ::rename(temp.c_str(), file_.c_str()) != 0) {
        throw fail(errno);
    }
    FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() < 0 || ::fsync(dir.Get()) != 0) {
        throw EngineError(base::systemError("cannot write the alias file", file_, errno));
    }
}

}  // namespace data
