/*
 * Shows Qt's modal open and save dialogs over the active window and returns the one path picked,
 * or nothing when the user cancels. Both calls block in exec(), whose event loop can close and
 * delete the parent window, so each holds its dialog in a guarded pointer. Saving builds its
 * dialog through SaveDialog, which sets it up without showing it.
 */
#include "platform/QtFileDialogs.h"

#include <QApplication>
#include <QFileInfo>
#include <QPointer>

namespace platform {

std::unique_ptr<QFileDialog> QtFileDialogs::SaveDialog(QWidget* parent, const QString& title,
                                                       const QString& suggested,
                                                       const QString& filter) {
    // A bare file name resolves against the current folder. "/tmp/a.pdf" opens the dialog in /tmp
    // with "a.pdf" filled in, and "pdf" is added to a name typed without a suffix.
    const QFileInfo file(suggested);
    auto dialog = std::make_unique<QFileDialog>(parent, title, file.absolutePath(), filter);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setDefaultSuffix(file.suffix());
    dialog->selectFile(file.fileName());
    return dialog;
}

std::optional<QString> QtFileDialogs::OpenFileName(const QString& title, const QString& folder,
                                                   const QString& filter) {
    QPointer<QFileDialog> dialog = new QFileDialog(QApplication::activeWindow(), title, folder,
                                                   filter);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    const bool chosen = dialog->exec() == QDialog::Accepted;
    std::optional<QString> path;
    if (chosen && dialog && !dialog->selectedFiles().isEmpty()) {
        path = dialog->selectedFiles().front();
    }
    // Null when the parent has already deleted the dialog, and deleting null does nothing.
    delete dialog.data();
    return path;
}

std::optional<QString> QtFileDialogs::SaveFileName(const QString& title, const QString& suggested,
                                                   const QString& filter) {
    // The window may go while the dialog is up (its parent then deletes it): a guarded pointer.
    QPointer<QFileDialog> dialog =
        SaveDialog(QApplication::activeWindow(), title, suggested, filter).release();
    const bool chosen = dialog->exec() == QDialog::Accepted;
    std::optional<QString> path;
    if (chosen && dialog && !dialog->selectedFiles().isEmpty()) {
        path = dialog->selectedFiles().front();
    }
    delete dialog.data();
    return path;
}

}  // namespace platform
