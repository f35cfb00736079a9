#include "data/cards/DraftStore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <system_error>

#include "base/AtomicFile.h"
#include "base/SystemError.h"
#include "calc/Checksum.h"
#include "data/EngineError.h"
#include "data/UserFolders.h"

namespace data {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kSlotSize = 6;  // the XXXXXX of mkostemps
constexpr const char* kDraft = ".txt";
constexpr const char* kLock = ".lock";
constexpr std::size_t kMaxDraftSize = 64 * 1024;
constexpr const char* kWriteFailure = "Não foi possível gravar o rascunho";

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Takes the lock of a slot without waiting: the descriptor, or -1 when another copy holds it,
// or the lock file is gone (or was replaced) meanwhile.
int takeLock(const fs::path& lock, bool create) {
    const int fd = ::open(lock.c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0600);
    struct stat held {};
    struct stat named {};
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 &&
        ::lstat(lock.c_str(), &named) == 0 && sameFile(held, named)) {
        return fd;
    }
    if (fd >= 0) {
        ::close(fd);
    }
    return -1;
}

bool heldByACopy(const fs::path& lock) {
    const int fd = ::open(lock.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

fs::path canonicalPath(const fs::path& database) {
    std::error_code ec;
    const fs::path path = fs::weakly_canonical(fs::absolute(database, ec), ec);
    return ec ? database : path;
}

}  // namespace

fs::path DraftStore::DefaultFolder() {
    return userFolder("XDG_DATA_HOME", fs::path(".local") / "share") / "dalvek" / "rascunhos";
}

DraftStore::DraftStore(fs::path database, fs::path folder)
    : database_(canonicalPath(database)), folder_(std::move(folder)) {
    calc::Checksum sum;
    sum.Add(database_.string());
    char key[17];
    std::snprintf(key, sizeof key, "%016llx", static_cast<unsigned long long>(sum.Value()));
    key_ = key;
}

DraftStore::~DraftStore() {
    FinishFolderSync();
    if (lock_ >= 0) {
        ::close(lock_);
    }
}

fs::path DraftStore::SlotFile(const std::string& slot, const char* suffix) const {
    return folder_ / (key_ + "-" + slot + suffix);
}

fs::path DraftStore::OwnFile() const {
    return slot_.empty() ? fs::path() : SlotFile(slot_, kDraft);
}

std::vector<DraftStore::Found> DraftStore::Orphans() const {
    // Every slot of this database that has a file in the folder: "<key>-<slot>.txt", its lock,
    // or a temporary file of its draft.
    std::set<std::string> slots;
    std::error_code ec;
    const std::string prefix = key_ + "-";
    for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.starts_with(prefix) && name.size() > prefix.size() + kSlotSize &&
            name[prefix.size() + kSlotSize] == '.') {
            slots.insert(name.substr(prefix.size(), kSlotSize));
        }
    }
    std::vector<std::pair<fs::file_time_type, Found>> found;
    for (const std::string& slot : slots) {
        const fs::path draft = SlotFile(slot, kDraft);
        const fs::path lock = SlotFile(slot, kLock);
        if (slot == slot_ || heldByACopy(lock)) {
            continue;
        }
        base::removeStaleTemporaries(draft);
        std::optional<std::string> text;
        std::string problem;
        try {
            text = base::readWholeFile(draft, kMaxDraftSize);
        } catch (const base::FileError& e) {
            problem = base::systemError("Não foi possível ler o rascunho", e.Path(), e.Error());
        }
        if (!text && problem.empty()) {
            // A lock without a draft: its copy was killed before its first save ended.
            if (const int fd = takeLock(lock, false); fd >= 0) {
                ::unlink(lock.c_str());
                ::close(fd);
            }
            continue;
        }
        Found f{draft, text ? calc::parseCardDraft(*text, &problem) : std::nullopt, problem};
        // Both named in the same form: the window names the database as its alias does, which
        // may be through a link (the package's Dados).
        if (f.draft && canonicalPath(f.draft->database) != database_) {
            continue;  // a draft of another database that happens to share the name
        }
        const auto time = fs::last_write_time(draft, ec);
        found.emplace_back(ec ? fs::file_time_type() : time, std::move(f));
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<Found> drafts;
    for (auto& [time, f] : found) {
        drafts.push_back(std::move(f));
    }
    return drafts;
}

bool DraftStore::Claim(const fs::path& file) {
    const std::string slot = SlotOf(file);
    if (!slot_.empty() || slot.empty()) {
        return false;
    }
    const int fd = takeLock(SlotFile(slot, kLock), true);
    if (fd < 0) {
        return false;
    }
    std::error_code ec;
    if (!fs::exists(SlotFile(slot, kDraft), ec)) {
        ::unlink(SlotFile(slot, kLock).c_str());  // discarded meanwhile
        ::close(fd);
        return false;
    }
    slot_ = slot;
    lock_ = fd;
    return true;
}

void DraftStore::Save(const calc::CardDraft& draft) {
    std::error_code ec;
    if (!fs::exists(folder_, ec)) {
        fs::create_directories(folder_.parent_path(), ec);
        // The drafts hold the names and hours typed: for this user alone.
        if (::mkdir(folder_.c_str(), 0700) != 0 && errno != EEXIST) {
            throw EngineError(base::systemError(kWriteFailure, folder_, errno), 0,
                              EngineError::Cause::Worded);
        }
    }
    if (slot_.empty()) {
        // A slot of its own: a lock file of a new name, held from its making.
        for (int attempt = 0; attempt < 10 && slot_.empty(); ++attempt) {
            std::string name = (folder_ / (key_ + "-XXXXXX" + kLock)).string();
            const int made =
                ::mkostemps(name.data(), static_cast<int>(std::strlen(kLock)), O_CLOEXEC);
            if (made < 0) {
                throw EngineError(base::systemError(kWriteFailure, folder_, errno), 0,
                                  EngineError::Cause::Worded);
            }
            ::close(made);
            // Taken again by name: a cleaner may have removed it in the moment between.
            lock_ = takeLock(name, false);
            if (lock_ >= 0) {
                slot_ = fs::path(name).filename().string().substr(key_.size() + 1, kSlotSize);
            }
        }
        if (slot_.empty()) {
            throw EngineError(base::systemError(kWriteFailure, folder_, EAGAIN), 0,
                              EngineError::Cause::Worded);
        }
    }
    try {
        base::replaceFile(SlotFile(slot_, kDraft), calc::formatCardDraft(draft), 0600);
    } catch (const base::FileError& e) {
        throw EngineError(base::systemError(kWriteFailure, e.Path(), e.Error()), 0,
                          EngineError::Cause::Worded);
    }
}

void DraftStore::Discard() {
    if (slot_.empty()) {
        return;
    }
    // The draft, its lock and the folder made durable, in that order, beside the window: a
    // finalize waits for neither the removal nor the disk. The lock stays held until the draft
    // is gone, so no copy, this one neither, finds it meanwhile; a kill in that moment leaves a
    // draft of a stored card, which the next start knows and removes, as it did when the power
    // failed before the folder was durable.
    FinishFolderSync();
    const auto removal = [draft = SlotFile(slot_, kDraft), lock = SlotFile(slot_, kLock),
                          fd = lock_, folder = folder_] {
        ::unlink(draft.c_str());
        ::unlink(lock.c_str());
        ::close(fd);
        base::syncFolder(folder);
    };
    lock_ = -1;
    slot_.clear();
    try {
        folderSync_ = std::thread(removal);
    } catch (const std::system_error&) {
        removal();  // no thread to be had: here, then
    }
}

void DraftStore::WaitForDiscard() noexcept {
    FinishFolderSync();
}

void DraftStore::FinishFolderSync() noexcept {
    if (folderSync_.joinable()) {
        folderSync_.join();
    }
}

std::string DraftStore::SlotOf(const fs::path& file) const {
    const std::string name = file.filename().string();
    const std::string prefix = key_ + "-";
    const std::string slot =
        name.size() > prefix.size() ? name.substr(prefix.size(), kSlotSize) : "";
    return name.starts_with(prefix) && name == prefix + slot + kDraft ? slot : "";
}

void DraftStore::WithSlotLocked(const std::string& slot, void (*action)(const fs::path&)) {
    const int fd = takeLock(SlotFile(slot, kLock), true);
    if (fd < 0) {
        return;  // a copy holds it
    }
    action(SlotFile(slot, kDraft));
    base::syncFolder(folder_);
    ::unlink(SlotFile(slot, kLock).c_str());
    ::close(fd);
}

void DraftStore::Discard(const fs::path& file) {
    const std::string slot = SlotOf(file);
    if (slot.empty()) {
        return;
    }
    if (slot == slot_) {
        return Discard();
    }
    WithSlotLocked(slot, [](const fs::path& draft) { ::unlink(draft.c_str()); });
}

void DraftStore::SetAside(const fs::path& file) {
    const std::string slot = SlotOf(file);
    if (slot.empty() || slot == slot_) {
        return;
    }
    WithSlotLocked(slot, [](const fs::path& draft) {
        ::rename(draft.c_str(), (draft.string() + ".danificado").c_str());
    });
}

}  // namespace data
