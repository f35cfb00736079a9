#pragma once

#include <QLineEdit>

// A time field typed through the mask "##:##": it selects its whole text whenever it takes
// the focus, by keyboard or by mouse, so the operator types four digits over the old time; the
// space bar types a blank into the position at the cursor (" 7:30" reads 07:30).
class TimeEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TimeEdit(QWidget* parent = nullptr);

    // The text as the operator sees it, with every unfilled position read as a blank: an
    // empty field reads "  :  ".
    QString MaskedText() const;

protected:
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

// The text of a masked field as MaskedText reads it, for any QLineEdit.
QString maskedText(const QLineEdit* edit);
