#include "widgets/TimeEdit.h"

#include <QKeyEvent>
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

void TimeEdit::keyPressEvent(QKeyEvent* event) {
    // A digit position of the mask takes no space: Qt would drop it and put the next digit in
    // its place. The mask's blank character leaves the position unfilled, which reads as the
    // blank the operator typed.
    const QString mask = inputMask();
    const Qt::KeyboardModifiers chord = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    const qsizetype blankAt = mask.lastIndexOf(QLatin1Char(';'));
    if (event->text() == QLatin1String(" ") && !(event->modifiers() & chord) && blankAt >= 0 &&
        blankAt + 1 < mask.size()) {
        QKeyEvent blank(event->type(), Qt::Key_unknown, event->modifiers(),
                        QString(mask[blankAt + 1]), event->isAutoRepeat(), event->count());
        QLineEdit::keyPressEvent(&blank);
        event->setAccepted(blank.isAccepted());
        return;
    }
    QLineEdit::keyPressEvent(event);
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
