#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calc/TimeValue.h"

namespace data {

class Session;

// The office's register of employees (FUNCIONARIO) and the employer a time clock's file names
// (EMPREGADOR), on either engine: everything goes through the dataset layer's queries on the
// session's alias, so the SQLite file and an office's server behave alike.

// The contracted schedule of a normal day: the four times, for later rules.
struct Schedule {
    calc::TimeValue e1p, s1p, e2p, s2p;
    bool operator==(const Schedule&) const = default;
};

// The four times of a schedule in their order (entry, exit, entry, exit); four nulls without one.
std::array<const calc::TimeValue*, 4> scheduleTimes(const std::optional<Schedule>& schedule);

struct Employee {
    std::int64_t codigo = 0;  // the register's number; 0 for one not stored yet
    std::string nome;         // as on the card, at most 40 characters
    std::string cpf;          // 11 digits, or empty
    std::string pis;          // 11 digits, or empty
    calc::TimeValue diaria = calc::TimeValue::FromHMS(8, 0);
    std::optional<Schedule> horario;
    bool operator==(const Employee&) const = default;
};

// The employer as the clock's file writes it: the kind of its number ('1' CNPJ, '2' CPF), the
// number's digits and the name.
struct Employer {
    int tipo = 1;
    std::string documento;
    std::string nome;
    bool operator==(const Employer&) const = default;
};

// Two names are the same employee's when they are equal ignoring letter case (accented letters
// included) and the blanks around them. Never throws beyond std::bad_alloc.
bool sameEmployeeName(std::string_view a, std::string_view b);

// The name with the blanks around it dropped; why it cannot be a card's name (empty, control
// characters, more than 40 characters), in Portuguese, or "". Never throw beyond
// std::bad_alloc.
std::string_view trimmedName(std::string_view nome);
std::string employeeNameProblem(std::string_view nome);

// The employee of the list a card belongs to: the one whose CPF or PIS is `cpfPis` when that is
// not empty, else the one whose name is the card's (sameEmployeeName); nullptr when none.
const Employee* findEmployee(const std::vector<Employee>& employees, std::string_view cpfPis,
                             std::string_view nome);

// What the register holds of an employee as typed: the name with the blanks around it dropped,
// the CPF and the PIS as their 11 digits. `reason` says why it cannot be kept, in Portuguese;
// empty when it can.
struct CheckedEmployee {
    Employee employee;
    std::string reason;
    bool ok() const { return reason.empty(); }
};
// Checks an employee as typed (CPF and PIS with or without their dots and dash): a name of 1
// to 40 characters without control characters; a CPF or a PIS, or both, each with its own
// check digits; neither number nor the name (sameEmployeeName) another employee's of `others`
// (the one of the same codigo excepted). Never throws beyond std::bad_alloc.
CheckedEmployee checkEmployee(const Employee& typed, const std::vector<Employee>& others);

class EmployeeRegister {
  public:
    // The register of the database an alias of the session stands for; the session must
    // outlive it. Connects nothing yet.
    EmployeeRegister(Session& session, std::string alias);

    // Every employee, by name. Throws EngineError.
    std::vector<Employee> List();
    // Stores a new employee (checkEmployee first: std::invalid_argument with its reason) under
    // the next free number, which it returns. Throws EngineError.
    std::int64_t Add(const Employee& employee);
    // Stores the changes of an employee, known by its codigo (checked as Add does). Returns
    // false, changing nothing, when it is no longer stored. Throws EngineError.
    bool Change(const Employee& employee);
    // Removes an employee from the register; the cards stored for it stay. Returns false when
    // it was no longer stored. Throws EngineError.
    bool Remove(std::int64_t codigo);

    // The employee whose CPF or PIS is the 11 digits; the one whose name is `nome`
    // (sameEmployeeName). Throw EngineError.
    std::optional<Employee> FindByPersonId(std::string_view digits);
    std::optional<Employee> FindByName(std::string_view nome);

    // The employer a clock's file named last, kept beside the company row; nothing before any
    // import. Throws EngineError.
    std::optional<Employer> GetEmployer();
    // Keeps the employer, replacing the one kept before. Throws EngineError.
    void SetEmployer(const Employer& employer);

  private:
    Session& session_;
    std::string alias_;
};

}  // namespace data
