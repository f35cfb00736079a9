#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// The modal boxes the operator meets. In every text "\r" starts a new line.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    // A plain message box: the application title "Sistema Dalvek" and one OK button.
    virtual void ShowMessage(const QString& text) = 0;
    // A Yes/No question with a question icon and the given title, Yes the default button.
    // Returns true only for Yes.
    virtual bool Ask(const QString& text, const QString& title) = 0;
    // A question with answers of its own, one button each in their order, the first the
    // default, with a question icon and the given title; Esc (or closing the box) gives the
    // last, which is to be the one that does nothing. Returns the index of the answer.
    virtual int Choose(const QString& text, const QString& title, const QStringList& answers) = 0;
    // The error box: an error icon, the title "Error" and one OK button.
    virtual void ShowError(const QString& text) = 0;
    // The standard box for a failure that a handler did not catch: a stop icon, the
    // application title and the failure's own text.
    virtual void ShowFailure(const QString& text) = 0;
};

}  // namespace platform
