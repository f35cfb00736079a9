#include "widgets/TimeEdit.h"

#include <QTimer>

TimeEdit::TimeEdit(QWidget* parent) : QLineEdit(parent) {}

QString TimeEdit::MaskedText() const { return maskedText(this); }

void TimeEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    // A mouse click places the cursor after the focus arrives; select once it is done.
    QTimer::singleShot(0, this, [this] {
        if (hasFocus()) {
            selectAll();
        }
    });
}

QString maskedText(const QLineEdit* edit) {
    if (edit->inputMask().isEmpty()) {
        return edit->text();
    }
    // displayText() shows unfilled positions as the mask's blank character "_"; the mask
    // accepts only digits and signs, so every "_" is an unfilled position.
    QString text = edit->displayText();
    text.replace(QLatin1Char('_'), QLatin1Char(' '));
    return text;
}
