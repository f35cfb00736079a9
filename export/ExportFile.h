#pragma once

#include <filesystem>
#include <string_view>

#include "base/AtomicFile.h"

namespace exporting {

// A file of the export, which appears under its name only whole (base::AtomicFile): the bytes
// go to a temporary file beside it, and Commit flushes it to the disk and puts it in place.
// Until then an older file of that name stays as it was, and a failure or a crash leaves no
// half-written file under the name. The file is made at the first write, so a file that gets no
// bytes is never made at all. Failures throw ExportError with the operator's text
// (writeFailure); no temporary file is left then.
class ExportFile {
public:
    explicit ExportFile(std::filesystem::path target);

    // Throws ExportError when the folder takes no file or the disk refuses the bytes.
    void Write(std::string_view bytes);
    // Puts the file in place under its name. Throws ExportError when it cannot: an older file
    // of that name is then untouched, unless the new one was in place already and only its
    // folder could not be made durable. Nothing happens when nothing was written.
    void Commit();

    const std::filesystem::path& Target() const { return file_.Target(); }

private:
    base::AtomicFile file_;
};

}  // namespace exporting
