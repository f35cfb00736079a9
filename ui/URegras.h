#pragma once

#include <QDialog>
#include <functional>
#include <vector>

#include "data/cards/OfficeRules.h"

namespace platform {
class Dialogs;
}
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTreeWidget;

// "Regras de cálculo": the office's calculation rules for the operator to change. A checkbox
// for each option of the payroll figures, with a few words on what it does and the law behind
// it; the holidays of a chosen year as the calendar of the rules being set holds them; the
// movable days the calendar keeps (Good Friday, the optional days), each with its date in that
// year; and the office's own dates, added as "dd/mm" (every year) or "dd/mm/aaaa" (that year
// only) with a description, and removed from their list. A date the list cannot take is
// refused with the calendar's sentence in a message box, the field to mend selected.
//
// Everything is reachable with Tab and works from the keyboard alone: each control has its
// Alt letter, Space sets a checkbox or presses the focused button, Delete removes the chosen
// date, Enter moves to the next control as everywhere in the program, and Esc is "&Cancelar".
// "&Salvar" hands the rules to Save, and closes the dialog only when they were stored; the
// operator's choices stay on the screen otherwise, as they do when a date typed but not yet
// included would be lost (the dialog then says so and saves nothing).
class TfrmRegras : public QDialog {
    Q_OBJECT
  public:
    // Over the rules as stored, showing the holidays of `year` first (1900 to 2999). The
    // boxes go to `dialogs`, which must outlive the dialog.
    TfrmRegras(platform::Dialogs& dialogs, const data::OfficeRules& rules, int year,
               QWidget* parent = nullptr);
    ~TfrmRegras() override;

    // The rules as the controls set them now: the office's dates in date order (day and
    // month, the date of every year before those of one year).
    data::OfficeRules Rules() const;

    // Stores the rules "&Salvar" hands it and returns true, or tells the operator why they were
    // not stored and returns false; none set: "&Salvar" closes the dialog.
    std::function<bool(const data::OfficeRules&)> Save;

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void showYear();
    void showOfficeDates(int current);
    void includeDate();
    void removeDate();
    void save();

    platform::Dialogs& dialogs_;
    std::vector<rules::OfficeHoliday> office_;  // in date order, as lstDatas lists them
    std::vector<std::pair<bool rules::Options::*, QCheckBox*>> options_;
    std::vector<std::pair<rules::MovableDay, QCheckBox*>> movable_;
    QSpinBox* edtAno_ = nullptr;
    QTreeWidget* lstFeriados_ = nullptr;
    QTreeWidget* lstDatas_ = nullptr;
    QLineEdit* edtData_ = nullptr;
    QLineEdit* edtDescricao_ = nullptr;
    QPushButton* btnRemover_ = nullptr;
};
