#pragma once

#include <QFileDialog>
#include <memory>

#include "platform/FileDialogs.h"

namespace platform {

// The file dialogs as Qt's own, over the active window: the desktop's dialog where Qt has one
// for it, Qt's dialog elsewhere.
class QtFileDialogs : public FileDialogs {
public:
    std::optional<QString> SaveFileName(const QString& title, const QString& suggested,
                                        const QString& filter) override;
    std::optional<QString> OpenFileName(const QString& title, const QString& folder,
                                        const QString& filter) override;

    // The dialog SaveFileName shows, made but not shown (a test grabs it as it looks).
    static std::unique_ptr<QFileDialog> SaveDialog(QWidget* parent, const QString& title,
                                                   const QString& suggested,
                                                   const QString& filter);
};

}  // namespace platform
