#pragma once

#include <QMessageBox>
#include <QPointer>

#include "platform/Dialogs.h"

class QWidget;

namespace platform {

// The modal boxes as Qt message boxes over the given parent window.
class QtDialogs : public Dialogs {
public:
    explicit QtDialogs(QWidget* parent = nullptr) : parent_(parent) {}
    void SetParent(QWidget* parent) { parent_ = parent; }

    void ShowMessage(const QString& text) override;
    bool Ask(const QString& text, const QString& title) override;
    int Choose(const QString& text, const QString& title, const QStringList& answers) override;
    void ShowError(const QString& text) override;
    void ShowFailure(const QString& text) override;

    // The message texts start new lines with "\r"; a Qt box wants "\n".
    static QString BoxText(const QString& text);

private:
    QPointer<QWidget> parent_;
};

}  // namespace platform
