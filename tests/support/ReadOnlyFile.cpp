/*
 * Lowers a path's permissions and puts them back when the object ends. The constructor saves the
 * old mode, changes it and, when run by root, also takes two override capabilities from the thread
 * through raw capget and capset calls. The destructor works backwards: capabilities first, then
 * the mode. The list class stacks such objects and unwinds them from the back.
 */
#include "tests/support/ReadOnlyFile.h"

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace testsupport {

namespace {

struct Capabilities {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
};

// Version 3 of the call splits the set over two 32-bit words, so data has two elements: capability
// 1 is bit 1 of data[0], capability 34 would be bit 2 of data[1].
void capabilities(Capabilities& caps, bool set) {
    caps.header = {_LINUX_CAPABILITY_VERSION_3, 0};  // 0: the calling thread
    const long rc = set ? ::syscall(SYS_capset, &caps.header, caps.data)
                        : ::syscall(SYS_capget, &caps.header, caps.data);
    if (rc != 0) {
        throw std::runtime_error(std::string(set ? "capset" : "capget") +
                                 " failed: " + std::strerror(errno));
    }
}

constexpr unsigned bit(int cap) {
    return 1u << (cap % 32);
}

}  // namespace

ReadOnlyFile::ReadOnlyFile(std::filesystem::path file, Access access) : file_(std::move(file)) {
    struct stat st {};
    if (::stat(file_.c_str(), &st) != 0) {
        throw std::runtime_error("cannot stat " + file_.string());
    }
    // Drops the file type and keeps the permission, setuid, setgid and sticky bits, so 0100644 is
    // saved as 0644.
    oldMode_ = st.st_mode & 07777;
    // A folder stays searchable: its files can still be read, as on a read-only disk.
    const mode_t mode = access == Access::None ? 0 : S_ISDIR(st.st_mode) ? 0555 : 0444;
    if (::chmod(file_.c_str(), mode) != 0) {
        throw std::runtime_error("cannot chmod " + file_.string());
    }
    if (::geteuid() == 0) {
        static_assert(CAP_DAC_OVERRIDE < 32 && CAP_DAC_READ_SEARCH < 32);
        Capabilities caps;
        capabilities(caps, false);
        savedEffective_[0] = caps.data[0].effective;
        savedEffective_[1] = caps.data[1].effective;
        // Only the effective set shrinks. The permitted set keeps both capabilities, which is what
        // lets the destructor raise them again.
        caps.data[0].effective &= ~(bit(CAP_DAC_OVERRIDE) | bit(CAP_DAC_READ_SEARCH));
        capabilities(caps, true);
        droppedCapabilities_ = true;
    }
}

ReadOnlyFile::~ReadOnlyFile() {
    try {
        if (droppedCapabilities_) {
            Capabilities caps;
            capabilities(caps, false);
            caps.data[0].effective = savedEffective_[0];
            caps.data[1].effective = savedEffective_[1];
            capabilities(caps, true);
        }
    } catch (const std::exception&) {
        // Nothing sensible is left to do in a destructor; the mode is restored all the same.
    }
    ::chmod(file_.c_str(), oldMode_);
}

ReadOnlyFiles::ReadOnlyFiles(const std::vector<std::filesystem::path>& files) {
    try {
        for (const auto& f : files) {
            files_.push_back(std::make_unique<ReadOnlyFile>(f));
        }
    } catch (...) {
        // A path listed twice has 0444 saved as its second old mode, so only last-to-first undoing
        // ends at the original mode.
        while (!files_.empty()) {
            files_.pop_back();
        }
        throw;
    }
}

ReadOnlyFiles::~ReadOnlyFiles() {
    while (!files_.empty()) {
        files_.pop_back();
    }
}

}  // namespace testsupport
