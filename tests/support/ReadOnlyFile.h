#pragma once

#include <sys/types.h>
#include <filesystem>

namespace testsupport {

// Makes a file read-only for the calling thread for the object's life: its mode becomes 0444
// and, when the thread runs as root (where the mode alone stops nothing), CAP_DAC_OVERRIDE and
// CAP_DAC_READ_SEARCH leave the thread's effective capabilities. Both are restored at the end.
// Throws std::runtime_error when the file cannot be made read-only.
class ReadOnlyFile {
public:
    explicit ReadOnlyFile(std::filesystem::path file);
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

private:
    std::filesystem::path file_;
    mode_t oldMode_ = 0;
    bool droppedCapabilities_ = false;
    unsigned savedEffective_[2] = {0, 0};
};

}  // namespace testsupport
