#include "export/ExportFile.h"

#include "export/ExportError.h"

namespace exporting {
namespace {

// A bare name is a file of the working folder, and says so in the operator's text.
std::filesystem::path inItsFolder(std::filesystem::path target) {
    return target.has_parent_path() ? target : std::filesystem::path(".") / target;
}

}  // namespace

ExportFile::ExportFile(std::filesystem::path target) : file_(inItsFolder(std::move(target))) {}

void ExportFile::Write(std::string_view bytes) {
    try {
        file_.Write(bytes);
    } catch (const base::FileError& e) {
        throw ExportError(writeFailure(file_.Target(), e.Error()));
    }
}

void ExportFile::Commit() {
    try {
        file_.Commit();
    } catch (const base::FileError& e) {
        throw ExportError(writeFailure(file_.Target(), e.Error()));
    }
}

}  // namespace exporting
