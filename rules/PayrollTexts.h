#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/Options.h"
#include "rules/Payroll.h"

namespace rules {

// The payroll figures as the files write them: the columns of the payroll summary, shared by its
// spreadsheet and its PDF pages, by the spreadsheets of cards and days that show the rules beside
// their own columns, and by the time sheet's remarks.

// A stored card as a line of the payroll summary.
struct SummaryCard {
    std::optional<std::int64_t> controle;
    std::string nome;
    std::string mes;          // the month as stored
    std::optional<int> year;  // the year of the card's month, when the card keeps it
    CardPayroll payroll;
};

enum class SummaryColumn {
    Card,
    Name,
    Month,
    Year,
    Ordinary,
    Extra50,
    Hours100,
    Night,
    NightReduced,
    Short,
    Dsr,
    Notes,
};

// The summary's columns under the options, in order: every one, but the reduced night hours
// only with reducedNightHour.
std::vector<SummaryColumn> summaryColumns(const Options& options);

// The figures alone, in the summary's order (Ordinary to Dsr, the reduced night hours only with
// reducedNightHour); without Dsr for a day's figures (`ofADay`).
std::vector<SummaryColumn> figureColumns(const Options& options, bool ofADay = false);

// "Ficha", "Nome", "Mês", "Ano", "Horas Normais", "Horas Extras 50%", "Horas 100%",
// "Horas Noturnas", "Horas Noturnas Reduzidas", "Horas a Menor", "Reflexo no DSR",
// "Observações".
std::string_view summaryHeading(SummaryColumn column);

// A card's cell: its number, name and month as stored, its year or ""; a figure as "hh:mm"
// (hoursText); the notes of its payroll (why figures are missing) joined by " ".
std::string summaryCell(const SummaryCard& card, SummaryColumn column);

// A figure of a day or of a card's totals, as "hh:mm"; "" for a column that is no figure (and
// Dsr of a day, which has none).
std::string figureText(const PayrollTotals& totals, SummaryColumn column);
std::string figureText(const DayPayroll& day, SummaryColumn column);

// What the remarks of a day say under the options: the day's holidays ("Feriado: Finados") or
// "Domingo" when an option counts them (sundaysAndHolidaysAt100, dsrReflex), then the alerts,
// each sentence after the other; "" when none.
std::string dayRemarks(const DayPayroll& day, const Options& options);

}  // namespace rules
