#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace exporting {

// A file that appears under its name only whole: the bytes go to a hidden temporary file in
// the same folder, which Commit flushes to the disk and renames over the name. Until then an
// older file of that name stays as it was, and a failure or a crash leaves no half-written
// file behind. The temporary file is made at the first write, so a file that gets no bytes is
// never made at all.
class AtomicFile {
public:
    explicit AtomicFile(std::filesystem::path target);
    // Removes the temporary file when the file was not committed.
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Throws ExportError when the folder takes no file or the disk refuses the bytes; the
    // temporary file is then already removed.
    void Write(std::string_view bytes);
    // Puts the file in place under its name. Throws ExportError when it cannot (the temporary
    // file is then removed and an older file of that name is untouched). Nothing happens when
    // nothing was written.
    void Commit();

    const std::filesystem::path& Target() const { return target_; }

private:
    void Flush();
    [[noreturn]] void Fail(int error);
    void Discard();

    std::filesystem::path target_;
    std::filesystem::path temporary_;
    std::string buffer_;
    int fd_ = -1;
    bool committed_ = false;
};

// The operator's text for a file that could not be written because of error (an errno value):
// "Não foi possível gravar o arquivo \"<file>\".\r" and the reason in Portuguese.
std::string writeFailure(const std::filesystem::path& file, int error);

}  // namespace exporting
