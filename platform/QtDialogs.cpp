/*
 * Runs every box through one helper, showBox, which blocks until the operator answers and returns
 * the button that closed it. The public methods choose the icon, title and buttons, and Ask alone
 * uses the answer.
 */
#include "platform/QtDialogs.h"

#include "platform/AppInfo.h"

namespace platform {

namespace {

QMessageBox::StandardButton showBox(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                    const QString& text, QMessageBox::StandardButtons buttons,
                                    QMessageBox::StandardButton defaultButton) {
    QMessageBox box(icon, title, QtDialogs::BoxText(text), buttons, parent);
    box.setDefaultButton(defaultButton);
    // Plain text keeps Qt from guessing the format, so a text holding "<b>" appears as typed.
    box.setTextFormat(Qt::PlainText);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

}  // namespace

QString QtDialogs::BoxText(const QString& text) {
    QString t = text;
    // The pairs go first: replacing "\r" alone would turn "a\r\nb" into "a\n\nb", with an empty
    // line between.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

void QtDialogs::ShowMessage(const QString& text) {
    showBox(parent_, QMessageBox::NoIcon, kApplicationTitle, text, QMessageBox::Ok,
            QMessageBox::Ok);
}

bool QtDialogs::Ask(const QString& text, const QString& title) {
    // Escape counts as No, so it gives false.
    return showBox(parent_, QMessageBox::Question, title, text,
                   QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) == QMessageBox::Yes;
}

void QtDialogs::ShowError(const QString& text) {
    showBox(parent_, QMessageBox::Critical, QStringLiteral("Error"), text, QMessageBox::Ok,
            QMessageBox::Ok);
}

void QtDialogs::ShowFailure(const QString& text) {
    showBox(parent_, QMessageBox::Critical, kApplicationTitle, text, QMessageBox::Ok,
            QMessageBox::Ok);
}

}  // namespace platform
