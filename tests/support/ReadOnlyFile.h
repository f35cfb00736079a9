#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <vector>

namespace testsupport {

// Makes a file read-only for the calling thread for the object's life: its mode becomes 0444
// (0555 for a folder: its files can still be read, but none added, removed or renamed) and,
// when the thread runs as root (where the mode alone stops nothing), CAP_DAC_OVERRIDE and
// CAP_DAC_READ_SEARCH leave the thread's effective capabilities. Both are restored at the end;
// several at once are ended in the reverse order of their making.
// Throws std::runtime_error when the file cannot be made read-only.
class ReadOnlyFile {
public:
    // Unreadable: mode 0000 instead, so the file can be neither read nor written.
    enum class Access { Read, None };

    explicit ReadOnlyFile(std::filesystem::path file, Access access = Access::Read);
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

private:
    std::filesystem::path file_;
    mode_t oldMode_ = 0;
    bool droppedCapabilities_ = false;
    unsigned savedEffective_[2] = {0, 0};
};

// Several files and folders made read-only together (a read-only disk, say), in the order
// given, and made writable again in the reverse order.
class ReadOnlyFiles {
public:
    explicit ReadOnlyFiles(const std::vector<std::filesystem::path>& files);
    ~ReadOnlyFiles();
    ReadOnlyFiles(const ReadOnlyFiles&) = delete;
    ReadOnlyFiles& operator=(const ReadOnlyFiles&) = delete;

private:
    std::vector<std::unique_ptr<ReadOnlyFile>> files_;
};

}  // namespace testsupport
