/*
 * Joins an office's rules, employees and employer into one value that computes a stored card's
 * payroll and words the identification of employee and employer. readPayrollContext loads the
 * parts through the session; from then on the const methods work on the object's own copies and
 * read no database. EmployeeOf ties a card to the register, and both the schedule used by
 * PayrollOf and the text of EmployeeIdText depend on its answer.
 */
#include "data/cards/PayrollContext.h"

#include <algorithm>

#include "calc/MonthName.h"

namespace data {

namespace {

bool allDigits(const std::string& text, std::size_t size) {
    return text.size() == size &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The digits with the separators put after the given counts of digits.
std::string grouped(const std::string& digits,
                    std::initializer_list<std::pair<std::size_t, char>> marks) {
    // Each count is taken from where the last one ended, and the rest follows the final mark:
    // 12345678901 with 3, 3, 3 gives 123.456.789-01. The counts must not add up to more than the
    // text holds, or substr throws; callers check the length first.
    std::string out;
    std::size_t from = 0;
    for (const auto& [count, mark] : marks) {
        out += digits.substr(from, count);
        out += mark;
        from += count;
    }
    return out + digits.substr(from);
}

// A missing total and one that totalTextValue cannot read both become the default TimeValue.
calc::TimeValue storedTotal(const std::optional<std::string>& text) {
    const std::optional<calc::TimeValue> value = text ? rules::totalTextValue(*text) : std::nullopt;
    return value.value_or(calc::TimeValue());
}

}  // namespace

std::string cpfText(const std::string& digits) {
    return allDigits(digits, 11) ? grouped(digits, {{3, '.'}, {3, '.'}, {3, '-'}}) : digits;
}

// Grouped 3, 5, 2 and 1, as in 123.45678.90-1; a text that is not 11 digits comes back unchanged.
std::string pisText(const std::string& digits) {
    return allDigits(digits, 11) ? grouped(digits, {{3, '.'}, {5, '.'}, {2, '-'}}) : digits;
}

std::string cnpjText(const std::string& digits) {
    return allDigits(digits, 14) ? grouped(digits, {{2, '.'}, {3, '.'}, {3, '/'}, {4, '-'}})
                                 : digits;
}

PayrollContext::PayrollContext() : calendar_(rules_.Calendar()) {}

// The calendar is built from the member rules_, since the parameter has been moved from by then.
// This needs rules_ declared before calendar_ in the class, because members are initialised in
// that order.
PayrollContext::PayrollContext(OfficeRules rules, std::vector<Employee> employees,
                               std::optional<Employer> employer)
    : rules_(std::move(rules)),
      calendar_(rules_.Calendar()),
      employees_(std::move(employees)),
      employer_(std::move(employer)) {}

bool PayrollContext::AnyOption() const {
    return rules_.options.ChangesFigures() || rules_.options.alerts;
}

std::string PayrollContext::OptionsText() const {
    return rules::describeOptions(rules_.options, rules_.holidays.size());
}

// The pointer leads into employees_, so it must not outlive this context. The card's number, when
// it has one, decides the match; its name counts only without one.
const Employee* PayrollContext::EmployeeOf(const StoredCard& card) const {
    const std::string none;
    return findEmployee(employees_, card.days ? card.days->cpfPis : none,
                        card.row.NOME.value_or(""));
}

rules::CardPayroll PayrollContext::PayrollOf(const StoredCard& card) const {
    // Stays empty when no employee matches or the one found has no horario.
    std::optional<rules::Schedule> schedule;
    if (const Employee* e = EmployeeOf(card); e != nullptr && e->horario) {
        schedule =
            rules::Schedule{e->horario->e1p, e->horario->s1p, e->horario->e2p, e->horario->s2p};
    }
    // Filled by position: day hours, extra, night, then H_MENOR.
    const rules::StoredTotals stored{storedTotal(card.row.T_HDIURNA), storedTotal(card.row.T_EXTRA),
                                     storedTotal(card.row.T_HNOTURNA),
                                     storedTotal(card.row.H_MENOR)};
    return rules::computePayroll(card.days.value_or(calc::CardDays{}),
                                 calc::monthOfName(card.row.MES.value_or("")), rules_.options,
                                 calendar_, schedule, stored);
}

std::string PayrollContext::EmployeeIdText(const StoredCard& card) const {
    const Employee* e = EmployeeOf(card);
    const std::string kept = card.days ? card.days->cpfPis : std::string();
    if (!kept.empty()) {
        if (e != nullptr && e->cpf == kept) {
            return "CPF: " + cpfText(kept);
        }
        if (e != nullptr && e->pis == kept) {
            return "PIS: " + pisText(kept);
        }
        // With no matching employee, 11 digits alone do not tell a CPF from a PIS, so both labels
        // are shown and the digits stay ungrouped.
        return "CPF/PIS: " + kept;
    }
    // The card has no number of its own, so the employee was found by name; the CPF is preferred
    // to the PIS.
    if (e != nullptr && !e->cpf.empty()) {
        return "CPF: " + cpfText(e->cpf);
    }
    if (e != nullptr && !e->pis.empty()) {
        return "PIS: " + pisText(e->pis);
    }
    return {};
}

std::string PayrollContext::EmployerIdText() const {
    if (!employer_ || employer_->documento.empty()) {
        return {};
    }
    // Any tipo other than 2 is worded as a CNPJ.
    return employer_->tipo == 2 ? "CPF: " + cpfText(employer_->documento)
                                : "CNPJ: " + cnpjText(employer_->documento);
}

// An EngineError from any of the three reads passes through, and no context is made.
PayrollContext readPayrollContext(Session& session, const std::string& alias) {
    OfficeRules rules = readOfficeRules(session, alias);
    EmployeeRegister employees(session, alias);
    std::vector<Employee> listed = employees.List();
    std::optional<Employer> employer = employees.GetEmployer();
    return PayrollContext(std::move(rules), std::move(listed), std::move(employer));
}

}  // namespace data
