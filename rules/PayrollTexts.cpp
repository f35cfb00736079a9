/*
 * Turns payroll figures into the texts of a summary table, keeping nothing between calls. A caller
 * takes the column list first, then asks for the heading and the cell text of each column in it.
 * Cells about the card itself are answered directly, while the figures of cards and days end in
 * one shared formatter, so both read alike.
 */
#include "rules/PayrollTexts.h"

namespace rules {

namespace {

// The order here is the order of the figure columns. A new figure also needs its case in
// summaryHeading and figureText, or it gets the notes heading and an empty cell.
constexpr SummaryColumn kFigures[] = {
    SummaryColumn::Ordinary, SummaryColumn::Extra50,      SummaryColumn::Hours100,
    SummaryColumn::Night,    SummaryColumn::NightReduced, SummaryColumn::Short,
    SummaryColumn::Dsr,
};

// The space depends on what is already written, so empty texts at the start leave no gap: "",
// "A.", "B." gives "A. B.".
std::string joined(const std::vector<std::string>& texts) {
    std::string out;
    for (const std::string& t : texts) {
        out += out.empty() ? "" : " ";
        out += t;
    }
    return out;
}

}  // namespace

std::vector<SummaryColumn> figureColumns(const Options& options, bool ofADay) {
    std::vector<SummaryColumn> out;
    for (const SummaryColumn c : kFigures) {
        // With reducedNightHour off, a day keeps five of the seven figures and a card six.
        if ((c == SummaryColumn::NightReduced && !options.reducedNightHour) ||
            (c == SummaryColumn::Dsr && ofADay)) {
            continue;
        }
        out.push_back(c);
    }
    return out;
}

std::vector<SummaryColumn> summaryColumns(const Options& options) {
    std::vector<SummaryColumn> out = {SummaryColumn::Card, SummaryColumn::Name,
                                      SummaryColumn::Month, SummaryColumn::Year};
    // ofADay stays false here, so Dsr is kept: twelve columns in all, eleven without the reduced
    // night hours.
    for (const SummaryColumn c : figureColumns(options)) {
        out.push_back(c);
    }
    out.push_back(SummaryColumn::Notes);
    return out;
}

std::string_view summaryHeading(SummaryColumn column) {
    switch (column) {
        case SummaryColumn::Card:
            return "Ficha";
        case SummaryColumn::Name:
            return "Nome";
        case SummaryColumn::Month:
            return "Mês";
        case SummaryColumn::Year:
            return "Ano";
        case SummaryColumn::Ordinary:
            return "Horas Normais";
        case SummaryColumn::Extra50:
            return "Horas Extras 50%";
        case SummaryColumn::Hours100:
            return "Horas 100%";
        case SummaryColumn::Night:
            return "Horas Noturnas";
        case SummaryColumn::NightReduced:
            return "Horas Noturnas Reduzidas";
        case SummaryColumn::Short:
            return "Horas a Menor";
        case SummaryColumn::Dsr:
            return "Reflexo no DSR";
        // Leaves the switch for the return below it, which also catches any value without a case.
        case SummaryColumn::Notes:
            break;
    }
    return "Observações";
}

std::string figureText(const PayrollTotals& t, SummaryColumn column) {
    switch (column) {
        case SummaryColumn::Ordinary:
            return hoursText(t.ordinary);
        case SummaryColumn::Extra50:
            return hoursText(t.extra50);
        case SummaryColumn::Hours100:
            return hoursText(t.hours100);
        case SummaryColumn::Night:
            return hoursText(t.night);
        case SummaryColumn::NightReduced:
            return hoursText(t.nightReduced);
        case SummaryColumn::Short:
            return hoursText(t.shortHours);
        case SummaryColumn::Dsr:
            return hoursText(t.dsr);
        default:
            return {};
    }
}

std::string figureText(const DayPayroll& d, SummaryColumn column) {
    // Must come first: the totals overload would write the blank dsr passed below as a duration.
    if (column == SummaryColumn::Dsr) {
        return {};
    }
    // The fields are matched by position and share one type, so reordering PayrollTotals would
    // still compile but swap figures.
    return figureText(
        PayrollTotals{d.ordinary, d.extra50, d.hours100, d.night, d.nightReduced, d.shortHours, {}},
        column);
}

std::string summaryCell(const SummaryCard& card, SummaryColumn column) {
    switch (column) {
        case SummaryColumn::Card:
            return card.controle ? std::to_string(*card.controle) : std::string();
        case SummaryColumn::Name:
            return card.nome;
        case SummaryColumn::Month:
            return card.mes;
        case SummaryColumn::Year:
            return card.year ? std::to_string(*card.year) : std::string();
        case SummaryColumn::Notes:
            return joined(card.payroll.notes);
        default:
            return figureText(card.payroll.totals, column);
    }
}

std::string dayRemarks(const DayPayroll& day, const Options& options) {
    std::vector<std::string> parts;
    if (options.sundaysAndHolidaysAt100 || options.dsrReflex) {
        // A holiday that falls on a Sunday is named only as a holiday. With no known weekday the
        // comparison with Sunday is false, so nothing is added.
        if (!day.holidayName.empty()) {
            parts.push_back("Feriado: " + day.holidayName + ".");
        } else if (day.weekday == std::chrono::Sunday) {
            parts.emplace_back("Domingo.");
        }
    }
    for (const std::string& r : day.remarks) {
        parts.push_back(r);
    }
    return joined(parts);
}

}  // namespace rules
