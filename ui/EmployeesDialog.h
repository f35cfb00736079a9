#pragma once

#include <QDialog>
#include <vector>

#include "data/cards/EmployeeRegister.h"

class QLineEdit;
class QPushButton;
class QTableWidget;
class TimeEdit;
namespace platform {
class Dialogs;
}

// "Funcionários...": the office's register of employees, listed, added, changed and removed
// (a removed employee's cards stay). The list on top, the chosen employee's fields below;
// "&Novo" clears them for a new one, "&Gravar" (Enter) stores what is typed, "E&xcluir" asks
// first, "&Fechar" (Esc) closes. A refusal of the register is shown in the window's boxes.
class EmployeesDialog : public QDialog {
    Q_OBJECT
  public:
    EmployeesDialog(platform::Dialogs& dialogs, data::EmployeeRegister& employees,
                    QWidget* parent = nullptr);

    // Reads the register again into the list. A failure is shown and leaves the list empty.
    void Reload();

  private:
    void showChosen();
    void startNew();
    void store();
    void remove();
    data::Employee typed() const;
    void choose(std::int64_t codigo);
    // Runs a step against the register, showing its failure.
    bool attempt(const std::function<void()>& step);

    platform::Dialogs& dialogs_;
    data::EmployeeRegister& employees_;
    std::vector<data::Employee> listed_;
    std::int64_t editing_ = 0;  // the codigo of the employee in the fields; 0: a new one
    QTableWidget* grid_;
    QLineEdit* nome_;
    QLineEdit* cpf_;
    QLineEdit* pis_;
    TimeEdit* diaria_;
    TimeEdit* schedule_[4];
    QPushButton* novo_;
    QPushButton* gravar_;
    QPushButton* excluir_;
    QPushButton* fechar_;
};
