#pragma once

#include <string>
#include <vector>

#include "rules/Calendar.h"
#include "rules/Options.h"

namespace data {

class Session;

// The calculation rules of the whole office, as its database keeps them beside the cards: the
// options of the payroll figures in REGRA, one row per option (NOME the option's key in
// rules::optionsText, VALOR "1" or "0"), and the office's own holidays in FERIADO (DIA, MES,
// ANO, null for a date of every year, and DESCRICAO), numbered 1, 2, ... in CODIGO in the order
// they are given. The same on every engine.
struct OfficeRules {
    rules::Options options;
    std::vector<rules::OfficeHoliday> holidays;  // in their stored order

    // The office's calendar: the national holidays, the movable days the options keep and the
    // office's own dates.
    rules::Calendar Calendar() const { return rules::Calendar(options, holidays); }

    bool operator==(const OfficeRules&) const = default;
};

// The size of FERIADO's DESCRICAO, in characters.
inline constexpr std::size_t kHolidayDescriptionSize = 60;

// The office's rules as stored in the database that an alias of the session stands for, read in
// one statement, so that a save from another computer is seen whole or not at all. Empty tables
// give the defaults (every option off, Good Friday kept, the optional days not) and no holiday,
// so a database whose rules were never saved gives the card's own figures; an option missing
// from REGRA, unknown there or with a value other than "1" or "0" takes its default (as
// rules::optionsFromText reads it). A holiday reads as stored (a null description as ""). Reads
// through the session, on the thread that uses it; the result is a plain value that any thread
// may use. Throws EngineError (a missing table, a lost server, ...).
OfficeRules readOfficeRules(Session& session, const std::string& alias);

// Replaces the office's stored rules with `rules`, in one transaction: afterwards REGRA holds a
// row for every option (and keeps those of options a newer version knows) and FERIADO exactly
// these holidays, or, on any failure, both tables are as they were. Two computers saving at once
// take turns: the later save stands whole. A description keeps its first kHolidayDescriptionSize
// characters. Throws EngineError: worded for the operator (rules::officeHolidayProblem's sentence)
// when the list could not have been built by adding its dates one by one, in any order (a date that
// does not exist, one listed twice, a national holiday, a blank description; a date of one year and
// the same day and month for every year may be listed together); with the engine's text when the
// database refuses (a
// missing table, a locked or read-only database, a lost server). Nothing is stored then.
void saveOfficeRules(Session& session, const std::string& alias, const OfficeRules& rules);

}  // namespace data
