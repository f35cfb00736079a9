/*
 * Keeps the field's content as text and derives the number from it on demand, so empty or
 * non-numeric text can stand. Edits pass through validate(), which compares them with accepted_,
 * the last text taken, and strips what is not a digit from the inserted part. SetText() bypasses
 * that through settingText_.
 */
#include "widgets/DaySpinEdit.h"

#include <QEvent>
#include <QLineEdit>
#include <limits>

DaySpinEdit::DaySpinEdit(QWidget* parent) : QAbstractSpinBox(parent) {
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    setKeyboardTracking(true);
    // Clicks on the text go to the inner line edit, not to the spin box, so they are caught there.
    lineEdit()->installEventFilter(this);
    connect(lineEdit(), &QLineEdit::textChanged, this,
            [this](const QString& text) { accepted_ = text; });
    SetValue(1);
}

QString DaySpinEdit::Text() const { return lineEdit()->text(); }

void DaySpinEdit::SetText(const QString& text) {
    settingText_ = true;
    lineEdit()->setText(text);
    settingText_ = false;
}

int DaySpinEdit::Value() const {
    bool ok = false;
    const qlonglong v = Text().trimmed().toLongLong(&ok);
    // Text beyond the range of int also counts as 0, for example "2147483648".
    if (!ok || v > std::numeric_limits<int>::max() || v < std::numeric_limits<int>::min()) {
        return 0;
    }
    return static_cast<int>(v);
}

void DaySpinEdit::SetValue(int value) { SetText(QString::number(value)); }

void DaySpinEdit::stepBy(int steps) {
    // The sum is made in 64 bits so that it cannot overflow; a step past the range of int leaves
    // the text unchanged.
    const qlonglong v = static_cast<qlonglong>(Value()) + steps;
    if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max()) {
        SetValue(static_cast<int>(v));
    }
    lineEdit()->selectAll();
}

// What a change put into the text is what stands between the part it kept at the start and the
// part it kept at the end; of that, only the digits stay.
QValidator::State DaySpinEdit::validate(QString& input, int& pos) const {
    if (settingText_) {
        return QValidator::Acceptable;
    }
    const QString& before = accepted_;
    qsizetype kept = 0;
    while (kept < before.size() && kept < input.size() && before[kept] == input[kept]) {
        ++kept;
    }
    qsizetype keptAtEnd = 0;
    // Stopping at the kept start keeps the two parts from overlapping: "11" changed to "111" gives
    // kept = 2, keptAtEnd = 0 and one inserted "1".
    while (keptAtEnd < before.size() - kept && keptAtEnd < input.size() - kept &&
           before[before.size() - 1 - keptAtEnd] == input[input.size() - 1 - keptAtEnd]) {
        ++keptAtEnd;
    }
    const qsizetype insertedEnd = input.size() - keptAtEnd;
    QString digits;
    int cursor = pos;
    for (qsizetype i = kept; i < insertedEnd; ++i) {
        if (input[i].isDigit() && input[i].unicode() < 0x80) {
            digits += input[i];
        } else if (i < pos) {
            --cursor;
        }
    }
    // With "a3b" pasted into "12" after the 1, input is "1a3b2" and pos 4; it becomes "132" with
    // pos 2. A pure deletion inserts nothing and passes as it is.
    if (digits.size() != insertedEnd - kept) {
        input = input.left(kept) + digits + input.right(keptAtEnd);
        pos = cursor;
    }
    return QValidator::Acceptable;
}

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
