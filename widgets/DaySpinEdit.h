#pragma once

#include <QAbstractSpinBox>

// A spin field holding a whole number with no lower or upper limit; its text may be empty or
// anything the key filter of its owner lets through, and is read back as typed. Text that
// arrives other than key by key (a paste by Ctrl+V, Shift+Insert or the middle button, a drop,
// an input method's) keeps only its digits.
class DaySpinEdit : public QAbstractSpinBox {
    Q_OBJECT
  public:
    explicit DaySpinEdit(QWidget* parent = nullptr);

    QString Text() const;
    // Sets the text as it is, digits or not.
    void SetText(const QString& text);
    // The text as a whole number; a text that is not one counts as 0.
    int Value() const;
    void SetValue(int value);

    void stepBy(int steps) override;
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;

  signals:
    // A mouse click into the text part (not on the arrows).
    void clicked();

  protected:
    StepEnabled stepEnabled() const override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QString accepted_;  // the text before the change being validated
    bool settingText_ = false;
};
