#pragma once

#include <optional>
#include <string>
#include <vector>

#include "data/cards/EmployeeRegister.h"
#include "data/cards/OfficeRules.h"
#include "data/cards/StoredCards.h"
#include "rules/Payroll.h"

namespace data {

class Session;

// What the labour rules need beside the stored cards to give their payroll figures: the
// office's options and holidays, the register's employees (their contracted schedules for the
// tolerance, their CPF and PIS) and the employer a clock's file named. Read on the window's
// thread (readPayrollContext) and then a plain value, for the work on any thread.
class PayrollContext {
  public:
    // Every option off, no holiday of the office, nobody in the register: the cards' own figures.
    PayrollContext();
    PayrollContext(OfficeRules rules, std::vector<Employee> employees,
                   std::optional<Employer> employer);

    const rules::Options& Options() const { return rules_.options; }
    const OfficeRules& Rules() const { return rules_; }
    const rules::Calendar& Calendar() const { return calendar_; }
    // Whether the files show the rules at all: an option that changes a figure, or the alerts.
    // The calendar's movable days alone are no option on.
    bool AnyOption() const;
    // The options in effect, as rules::describeOptions words them.
    std::string OptionsText() const;

    // The register's employee a card belongs to: the one of the card's CPF or PIS when it keeps
    // one, else the one of its name (findEmployee); nullptr when none.
    const Employee* EmployeeOf(const StoredCard& card) const;

    // The card's payroll figures under the options: from its kept days, with the month of its
    // MES, the office's calendar and its employee's schedule; a card without kept days gives
    // its stored totals (a total that is no time counts as 00:00). Never throws but for
    // std::bad_alloc.
    rules::CardPayroll PayrollOf(const StoredCard& card) const;

    // The employee's number for the time sheet: "CPF: 123.456.789-09" or "PIS: 123.45678.90-9"
    // when the register tells which the card's number is, or gives the number of the employee
    // of the card's name; "CPF/PIS: <digits>" for a number the register does not know; "" when
    // neither the card nor the register has one.
    std::string EmployeeIdText(const StoredCard& card) const;
    // The employer's number as the clock's file gave it: "CNPJ: 12.345.678/0001-95" or
    // "CPF: 123.456.789-09"; "" when no file was imported.
    std::string EmployerIdText() const;

  private:
    OfficeRules rules_;
    rules::Calendar calendar_;
    std::vector<Employee> employees_;
    std::optional<Employer> employer_;
};

// The office's rules, its register and its employer as the database of the session's alias
// holds them now, read through the session on the thread that uses it. Throws EngineError (a
// missing table, a lost server).
PayrollContext readPayrollContext(Session& session, const std::string& alias);

// The 11 digits of a CPF as "123.456.789-09", of a PIS as "123.45678.90-9", the 14 of a CNPJ as
// "12.345.678/0001-95"; any other text as it is.
std::string cpfText(const std::string& digits);
std::string pisText(const std::string& digits);
std::string cnpjText(const std::string& digits);

}  // namespace data
