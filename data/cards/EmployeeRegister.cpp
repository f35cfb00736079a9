/*
 * Keeps the employees in FUNCIONARIO and the employer in EMPREGADOR, and decides when two entries
 * are the same person. Add and Change read the list afresh and pass the typed employee with it
 * through checkEmployee, so that what they store is trimmed, checked and different from the
 * others. Rows are turned into structs by employeeOf and written back by setFields, which must
 * agree on the columns. The lookups load the whole list and search it in memory. Nothing read is
 * kept between calls, which share the session and the alias alone.
 */
#include "data/cards/EmployeeRegister.h"

#include <algorithm>
#include <stdexcept>

#include "base/Utf8.h"
#include "calc/TimeText.h"
#include "data/EngineError.h"
#include "data/Query.h"
#include "timeclock/PersonId.h"

namespace data {

// The pointers lead into the caller's schedule, so they must not outlive it. Without a schedule
// all four are null, which setFields takes as columns to clear.
std::array<const calc::TimeValue*, 4> scheduleTimes(const std::optional<Schedule>& schedule) {
    if (!schedule) {
        return {};
    }
    return {&schedule->e1p, &schedule->s1p, &schedule->e2p, &schedule->s2p};
}


namespace {

// Returns a view into the same text. Only these four ASCII blanks are cut: a no-break space stays
// and counts as part of the name.
std::string_view trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// The lower-case letter of a Latin capital (ASCII, Latin-1 and Latin Extended-A, where the
// names of an office are written); any other character as it is.
char32_t folded(char32_t c) {
    // In these two ranges the small letter lies 0x20 above: É (0xC9) gives é (0xE9). 0xD7 is left
    // out because it is the multiplication sign, not a letter.
    if ((c >= U'A' && c <= U'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) {
        return c + 0x20;
    }
    // Here capitals are the even codes, each followed by its small letter: 0x100 gives 0x101, and
    // 0x101 stays.
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) {
        return c % 2 == 0 ? c + 1 : c;
    }
    // Here the pairs begin on odd codes instead: 0x139 gives 0x13A. With the parity of the ranges
    // above, small letters would turn into the next capital.
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) {
        return c % 2 == 1 ? c + 1 : c;
    }
    return c;
}

// The key by which names are compared and sorted; it is never stored or shown.
std::u32string foldedName(std::string_view text) {
    text = trimmed(text);
    std::u32string out;
    out.reserve(text.size());
    while (!text.empty()) {
        char32_t c = 0;
        std::size_t n = base::decodeUtf8(text, c);
        if (n == 0) {  // a byte that is no character: compared as it is
            // Placed past 0x10FFFF, the last Unicode code point, so a stray byte never equals a
            // real character: 0xE9 alone becomes 0x1100E9, not é.
            c = 0x110000 + static_cast<unsigned char>(text.front());
            n = 1;
        }
        out.push_back(folded(c));
        text.remove_prefix(n);
    }
    return out;
}

// Counts the bytes that do not continue a UTF-8 character, so "João" is 4 though it takes 5 bytes.
// The count is right only for valid UTF-8, which employeeNameProblem checks first.
std::size_t characters(std::string_view text) {
    std::size_t count = 0;
    for (const char c : text) {
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }
    return count;
}

bool hasControlCharacter(std::string_view text) {
    for (const char c : text) {
        // The cast matters where char is signed: without it the bytes of accented letters would be
        // negative and pass for control characters.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            return true;
        }
    }
    return false;
}

// In the order of scheduleTimes and of the Schedule built in employeeOf; all three must change
// together, or times land in the wrong column.
constexpr const char* kColumns[] = {"E1P", "S1P", "E2P", "S2P"};

Employee employeeOf(Query& q) {
    Employee e;
    e.codigo = q.FieldByName("CODIGO").AsInteger();
    e.nome = q.FieldByName("NOME").AsString();
    e.cpf = q.FieldByName("CPF").AsString();
    e.pis = q.FieldByName("PIS").AsString();
    if (const auto diaria = q.FieldByName("HDIARIA").AsTimeOrNull()) {
        e.diaria = *diaria;
    }
    std::optional<calc::TimeValue> times[4];
    bool any = false;
    for (int i = 0; i < 4; ++i) {
        times[i] = q.FieldByName(kColumns[i]).AsTimeOrNull();
        any = any || times[i].has_value();
    }
    // One filled column is enough to make a schedule, its null ones becoming default times. Only
    // four nulls mean no schedule.
    if (any) {
        e.horario =
            Schedule{times[0].value_or(calc::TimeValue()), times[1].value_or(calc::TimeValue()),
                     times[2].value_or(calc::TimeValue()), times[3].value_or(calc::TimeValue())};
    }
    return e;
}

void setFields(Query& q, const Employee& e) {
    q.FieldByName("NOME").SetAsString(e.nome);
    q.FieldByName("CPF").SetAsString(e.cpf);
    q.FieldByName("PIS").SetAsString(e.pis);
    q.FieldByName("HDIARIA").SetAsTime(e.diaria);
    const std::array<const calc::TimeValue*, 4> times = scheduleTimes(e.horario);
    for (int i = 0; i < 4; ++i) {
        if (times[i] != nullptr) {
            q.FieldByName(kColumns[i]).SetAsTime(*times[i]);
        } else {
            q.FieldByName(kColumns[i]).Clear();
        }
    }
}

// A CPF or PIS field of the register as typed: its digits, or why not.
std::string checkedNumber(std::string_view typed, bool cpf, std::string& digits) {
    // Cleared before `typed` is read, so the two must not share a string. A blank field returns
    // here without a reason and with no digits: that one number alone is missing is not an error.
    digits.clear();
    if (trimmed(typed).empty()) {
        return {};
    }
    const timeclock::TypedPersonId id = timeclock::checkTypedPersonId(typed);
    const std::string what = cpf ? "CPF" : "PIS";
    if (!id.ok()) {
        // The general message about check digits is reworded to name the field; any other reason
        // is passed on as it came.
        if (id.digits.empty() && id.reason.rfind("Os dígitos verificadores", 0) == 0) {
            return "Os dígitos verificadores do " + what + " não conferem.";
        }
        return id.reason;
    }
    // The number is valid but of the other kind, probably typed in the wrong field.
    if (cpf ? !id.isCpf : !id.isPis) {
        return "Os dígitos verificadores do " + what + " não conferem" +
               (cpf ? " (é um PIS?)." : " (é um CPF?).");
    }
    digits = id.digits;
    return {};
}

}  // namespace

std::string_view trimmedName(std::string_view nome) {
    return trimmed(nome);
}

std::string employeeNameProblem(std::string_view nome) {
    nome = trimmed(nome);
    if (nome.empty()) {
        return "O nome do funcionário não pode ficar vazio.";
    }
    if (!base::isValidUtf8(nome) || hasControlCharacter(nome)) {
        return "O nome do funcionário tem caracteres que não podem ser gravados.";
    }
    if (characters(nome) > 40) {
        return "O nome do funcionário tem mais de 40 letras: o cartão guarda 40.";
    }
    return {};
}

// Case and outer blanks do not count, accents and inner blanks do: " JOSÉ" equals "josé" but not
// "jose".
bool sameEmployeeName(std::string_view a, std::string_view b) {
    return foldedName(a) == foldedName(b);
}

// A number given decides alone: when nobody has it the result is null, even if the name would
// match. It is looked for in both columns, as exact text. The pointer leads into `employees` and
// is good only while that vector is unchanged.
const Employee* findEmployee(const std::vector<Employee>& employees, std::string_view cpfPis,
                             std::string_view nome) {
    if (!cpfPis.empty()) {
        for (const Employee& e : employees) {
            if (e.cpf == cpfPis || e.pis == cpfPis) {
                return &e;
            }
        }
        return nullptr;
    }
    for (const Employee& e : employees) {
        if (sameEmployeeName(e.nome, nome)) {
            return &e;
        }
    }
    return nullptr;
}

// Stops at the first problem, leaving its text in `reason`; the employee is then only partly
// normalized. The numbers are read from `typed` and written to the copy, as checkedNumber needs.
CheckedEmployee checkEmployee(const Employee& typed, const std::vector<Employee>& others) {
    CheckedEmployee checked{typed, {}};
    Employee& e = checked.employee;
    e.nome = std::string(trimmed(typed.nome));
    if (std::string why = employeeNameProblem(e.nome); !why.empty()) {
        checked.reason = std::move(why);
        return checked;
    }
    if (const std::string why = checkedNumber(typed.cpf, true, e.cpf); !why.empty()) {
        checked.reason = why;
        return checked;
    }
    if (const std::string why = checkedNumber(typed.pis, false, e.pis); !why.empty()) {
        checked.reason = why;
        return checked;
    }
    if (e.cpf.empty() && e.pis.empty()) {
        checked.reason = "Informe o CPF ou o PIS do funcionário (ou os dois).";
        return checked;
    }
    for (const Employee& other : others) {
        // The employee's own stored row is no duplicate of itself. Number 0 marks a new employee,
        // compared with everyone.
        if (other.codigo == e.codigo && e.codigo != 0) {
            continue;
        }
        // Each number is compared with both of the other's, so a PIS equal to somebody's CPF is
        // refused too.
        for (const std::string* number : {&e.cpf, &e.pis}) {
            if (!number->empty() && (other.cpf == *number || other.pis == *number)) {
                checked.reason = "O número " + *number + " já é de " + other.nome +
                                 " no cadastro de funcionários.";
                return checked;
            }
        }
        if (sameEmployeeName(other.nome, e.nome)) {
            checked.reason = "Já há um funcionário chamado " + other.nome +
                             " no cadastro: os nomes devem ser diferentes.";
            return checked;
        }
    }
    return checked;
}

EmployeeRegister::EmployeeRegister(Session& session, std::string alias)
    : session_(session), alias_(std::move(alias)) {}

std::vector<Employee> EmployeeRegister::List() {
    Query q("qryFuncionarios", alias_, "Select * from FUNCIONARIO order by CODIGO", false,
            session_);
    q.Open();
    std::vector<Employee> employees;
    for (q.First(); !q.Eof(); q.Next()) {
        employees.push_back(employeeOf(q));
    }
    // Names equal when folded stay in CODIGO order, since the sort is stable. The order is by
    // character code: "Álvaro" comes after "Zeca", as á is 0xE1 and z is 0x7A.
    std::stable_sort(employees.begin(), employees.end(), [](const Employee& a, const Employee& b) {
        return foldedName(a.nome) < foldedName(b.nome);
    });
    return employees;
}

std::int64_t EmployeeRegister::Add(const Employee& employee) {
    Employee typed = employee;
    // Whatever number the caller left is dropped, so the check skips no stored employee.
    typed.codigo = 0;
    const CheckedEmployee checked = checkEmployee(typed, List());
    if (!checked.ok()) {
        throw std::invalid_argument(checked.reason);
    }
    // Another computer may take the number meanwhile: the next one then, a bounded number of
    // times.
    for (int attempt = 1;; ++attempt) {
        Query highest("qryFuncionarioCodigo", alias_, "Select Max(CODIGO) from FUNCIONARIO", false,
                      session_);
        highest.Open();
        const std::int64_t codigo = highest.FieldAt(0).AsInteger() + 1;
        // Opened for the number about to be used, so normally without rows: it serves to insert
        // through.
        Query q("qryFuncionario", alias_, "Select * from FUNCIONARIO where CODIGO = :codigo", true,
                session_);
        q.DefineParam("codigo", FieldKind::Integer);
        q.ParamByName("codigo").SetAsInteger(static_cast<std::int32_t>(codigo));
        q.Open();
        q.Insert();
        q.FieldByName("CODIGO").SetAsInteger(codigo);
        setFields(q, checked.employee);
        try {
            q.Post();
            return codigo;
        } catch (const EngineError& e) {
            // Only a number already taken is tried again, with the highest read anew; any other
            // failure, or the twentieth attempt, reaches the caller.
            if (!e.IsPrimaryKeyTaken() || attempt == 20) {
                throw;
            }
        }
    }
}

// The check comes before the row is looked for, so a bad entry throws even when the employee is
// gone. CODIGO is not rewritten. Returns false when no row has the number.
bool EmployeeRegister::Change(const Employee& employee) {
    const CheckedEmployee checked = checkEmployee(employee, List());
    if (!checked.ok()) {
        throw std::invalid_argument(checked.reason);
    }
    Query q("qryFuncionario", alias_, "Select * from FUNCIONARIO where CODIGO = :codigo", true,
            session_);
    q.DefineParam("codigo", FieldKind::Integer);
    q.ParamByName("codigo").SetAsInteger(static_cast<std::int32_t>(employee.codigo));
    q.Open();
    if (q.IsEmpty()) {
        return false;
    }
    q.First();
    q.Edit();
    setFields(q, checked.employee);
    q.Post();
    return true;
}

bool EmployeeRegister::Remove(std::int64_t codigo) {
    Query q("qryFuncionarioExcluir", alias_, "Delete from FUNCIONARIO where CODIGO = :codigo",
            false, session_);
    q.DefineParam("codigo", FieldKind::Integer);
    q.ParamByName("codigo").SetAsInteger(static_cast<std::int32_t>(codigo));
    return q.ExecSQL() > 0;
}

std::optional<Employee> EmployeeRegister::FindByPersonId(std::string_view digits) {
    // An empty number would make findEmployee search by name instead, here an empty one.
    if (digits.empty()) {
        return std::nullopt;
    }
    const std::vector<Employee> all = List();
    const Employee* e = findEmployee(all, digits, {});
    // Copied out, because the pointer leads into the local list.
    return e ? std::optional(*e) : std::nullopt;
}

std::optional<Employee> EmployeeRegister::FindByName(std::string_view nome) {
    const std::vector<Employee> all = List();
    const Employee* e = findEmployee(all, {}, nome);
    return e ? std::optional(*e) : std::nullopt;
}

std::optional<Employer> EmployeeRegister::GetEmployer() {
    Query q("qryEmpregador", alias_, "Select * from EMPREGADOR", false, session_);
    q.Open();
    if (q.IsEmpty()) {
        return std::nullopt;
    }
    q.First();
    Employer e;
    e.tipo = q.FieldByName("TIPO").AsInteger();
    e.documento = q.FieldByName("DOCUMENTO").AsString();
    e.nome = q.FieldByName("NOME").AsString();
    return e;
}

void EmployeeRegister::SetEmployer(const Employer& employer) {
    Query q("qryEmpregador", alias_, "Select * from EMPREGADOR", true, session_);
    q.Open();
    // A row is inserted only when the table is empty; otherwise the first one is overwritten, the
    // same that GetEmployer reads.
    if (q.IsEmpty()) {
        q.Insert();
    } else {
        q.First();
        q.Edit();
    }
    q.FieldByName("TIPO").SetAsInteger(employer.tipo);
    q.FieldByName("DOCUMENTO").SetAsString(employer.documento);
    q.FieldByName("NOME").SetAsString(employer.nome);
    q.Post();
}

}  // namespace data
