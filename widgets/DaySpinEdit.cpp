#include "widgets/DaySpinEdit.h"

#include <QEvent>
#include <QLineEdit>
#include <limits>

DaySpinEdit::DaySpinEdit(QWidget* parent) : QAbstractSpinBox(parent) {
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    setKeyboardTracking(true);
    lineEdit()->installEventFilter(this);
    SetValue(1);
}

QString DaySpinEdit::Text() const { return lineEdit()->text(); }

void DaySpinEdit::SetText(const QString& text) { lineEdit()->setText(text); }

int DaySpinEdit::Value() const {
    bool ok = false;
    const qlonglong v = Text().trimmed().toLongLong(&ok);
    if (!ok || v > std::numeric_limits<int>::max() || v < std::numeric_limits<int>::min()) {
        return 0;
    }
    return static_cast<int>(v);
}

void DaySpinEdit::SetValue(int value) { SetText(QString::number(value)); }

void DaySpinEdit::stepBy(int steps) {
    const qlonglong v = static_cast<qlonglong>(Value()) + steps;
    if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max()) {
        SetValue(static_cast<int>(v));
    }
    lineEdit()->selectAll();
}

QValidator::State DaySpinEdit::validate(QString&, int&) const { return QValidator::Acceptable; }

void DaySpinEdit::fixup(QString&) const {}

QAbstractSpinBox::StepEnabled DaySpinEdit::stepEnabled() const {
    return StepUpEnabled | StepDownEnabled;
}

bool DaySpinEdit::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lineEdit() && event->type() == QEvent::MouseButtonPress) {
        emit clicked();
    }
    return QAbstractSpinBox::eventFilter(watched, event);
}
