#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "calc/CardDays.h"
#include "calc/CardRow.h"
#include "calc/TimeValue.h"
#include "data/cards/EmployeeRegister.h"
#include "timeclock/AfdReader.h"
#include "timeclock/Pairing.h"

namespace data {

class Session;

// The import of a time clock's file (AFD), up to the cards it stores: what the file holds, the
// card of each chosen employee for the chosen month, and the stored cards an import would
// double. Plain functions of their inputs, but the look at the stored cards; the storing itself
// is the card store's (CardStore::StoreImportedCards).

// What the file and its pairing hold of one employee, for the operator to choose from.
struct FileEmployee {
    std::string key;   // CPF or PIS, 11 digits
    std::string nome;  // the register's name, else the file's last for the key, else ""
    bool registered = false;
    std::optional<Employee> employee;              // the register's, when registered
    std::vector<timeclock::EmployeeMonth> months;  // the months that hold its days
};

// One look over a read file: the period its punches cover and its employees.
struct FileSurvey {
    std::vector<FileEmployee> employees;  // by key
    // Every month that holds a day of any employee, in order, as (year, month).
    std::vector<std::pair<int, int>> months;
    std::optional<timeclock::Date> firstPunch, lastPunch;
};

// Each key of the pairing (and of the file's employee records) with its name: the register's
// (by CPF or PIS), else the file's last employee record for it. Never throws beyond
// std::bad_alloc.
FileSurvey surveyFile(const timeclock::AfdFile& file, const timeclock::Pairing& pairing,
                      const std::vector<Employee>& registered);

// An employee chosen for the import: its key, the name its card gets and its daily hours.
struct ImportChoice {
    std::string key;
    std::string nome;
    calc::TimeValue diaria = calc::TimeValue::FromHMS(8, 0);
};

// A card the import stores: its FICHA values, exactly as finalizing the same days typed through
// the window would set them (the day columns of each day and the four totals), and what is kept
// beside it (its year, the employee's CPF or PIS and its days, from the clock with their NSRs).
struct ImportedCard {
    std::string key;  // the employee's CPF or PIS
    calc::CardRow row;
    calc::CardDays days;
    // The stored card it replaces (which goes to the deleted cards), or nothing for a new one.
    std::optional<std::int64_t> replaces;
};

// One line of the import's report: the employee (its name, or "" for the file's own lines),
// the file's line (0 for none) and one Portuguese sentence.
struct ImportNote {
    std::string nome;
    std::int64_t line = 0;
    std::string text;
};

struct ImportPlan {
    std::vector<ImportedCard> cards;  // one per chosen employee with a paired day that month
    std::vector<timeclock::PunchedDay> shownDays;  // every day of the month, for the preview
    std::vector<ImportNote> notes;  // the file's problems, then each employee's, in order
};

// The cards of the chosen employees for one month of one year: each one's paired days of that
// month filed through the program's day calculation with its daily hours (a short day filed
// short), the days left out (odd punches, more than two periods) and the duplicates noted,
// with the file's own problems (check codes, NSR gaps, counts) first. An employee without a
// paired day that month gets no card, and a note. Throws std::invalid_argument for a month out
// of 1 to 12 or a name that a card cannot hold (checkEmployee's rule); only std::bad_alloc
// otherwise.
ImportPlan planImport(const timeclock::AfdFile& file, const timeclock::Pairing& pairing, int year,
                      int month, const std::vector<ImportChoice>& chosen);

// The card a finalize stores for these saved days (ascending, each once) typed under `nome`
// and `mes`: the day columns and the totals as the calculation page sets them. Never throws
// beyond std::bad_alloc.
calc::CardRow finalizedRow(const std::string& nome, const std::string& mes,
                           const std::vector<calc::StoredDay>& days);

// A stored card of the same employee and month as a card of the import: its number, name and
// month, and its year when known (a card stored before years were kept has none: it may be
// the same card, so it is shown too).
struct StoredMatch {
    std::size_t card = 0;  // the index of the import's card it matches
    std::int64_t controle = 0;
    std::string nome;
    std::string mes;
    std::optional<int> ano;
};

// The stored cards each card of the import would double: the same month (by its name,
// calc::monthOfName), the same year or none known, and the same employee (the CPF or PIS of
// its card-level row when it has one, else its name, sameEmployeeName). Reads FICHA and CARTAO
// through the session's alias. Throws EngineError.
std::vector<StoredMatch> storedCardsLike(Session& session, const std::string& alias,
                                         const std::vector<ImportedCard>& cards);

// The import's report as text, lines ending in "\n", for the operator to read and save.
std::string reportText(const std::string& fileName, const std::vector<ImportNote>& notes,
                       const std::vector<std::string>& stored);

}  // namespace data
