#pragma once

#include <QString>
#include <optional>

namespace platform {

// The standard dialogs in which the operator names a file.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // The save dialog, titled title, opened on the file suggested (its folder, and its name
    // filled in), listing the files of filter (for example "Planilhas CSV (*.csv)"); a name typed
    // without an extension gets the suggested file's, and replacing a file that exists is asked
    // first. Returns the chosen file's path, or nothing when the operator cancels.
    virtual std::optional<QString> SaveFileName(const QString& title, const QString& suggested,
                                                const QString& filter) = 0;
    // The open dialog, titled title, opened in `folder`, listing the files of filter; only a
    // file that exists can be chosen. Returns its path, or nothing when the operator cancels.
    virtual std::optional<QString> OpenFileName(const QString& title, const QString& folder,
                                                const QString& filter) = 0;
};

}  // namespace platform
