/*
 * Turns stored cards into CSV text and writes it to a file that appears only at Commit. The header
 * and the rows both ask addedFigures and addsRemarks which columns the options bring, so the two
 * must be given the same layout and options or the cells no longer stand under their headings.
 * appendRow only joins cells, so each text is escaped before it gets there. CardCsvExport keeps
 * one layout and one set of options for the whole file and hands each card's rows to ExportFile as
 * they are made.
 */
#include "export/CardCsv.h"

#include <charconv>

#include "calc/TimeOfDayText.h"
#include "rules/PayrollTexts.h"

namespace exporting {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kRowEnd = "\r\n";

// Blanks at either end make csvField quote a text, since a program reading the file might trim
// them otherwise.
bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// A row's fields, and those the rules add after them.
void appendRow(std::string& out, std::initializer_list<std::string> fields,
               const std::vector<std::string>& added = {}) {
    // A flag, not out.empty(), tells the first field: in the Days layout `out` already holds the
    // rows of earlier days.
    bool first = true;
    for (const std::string& field : fields) {
        if (!first) {
            out += ';';
        }
        out += field;
        first = false;
    }
    for (const std::string& field : added) {
        out += ';';
        out += field;
    }
    out += kRowEnd;
}

// The figures a layout adds under the options, and whether it adds the notes (a card's) or the
// remarks (a day's) after them.
std::vector<rules::SummaryColumn> addedFigures(CsvLayout layout, const rules::Options& options) {
    if (!options.ChangesFigures()) {
        return {};
    }
    return rules::figureColumns(options, layout == CsvLayout::Days);
}
// Alerts alone add a remarks column to the Days layout but none to Cards, where only an option
// that changes figures brings the notes.
bool addsRemarks(CsvLayout layout, const rules::Options& options) {
    return options.ChangesFigures() || (layout == CsvLayout::Days && options.alerts);
}

const std::string kRuled = " (regras)";

std::string text(const std::optional<std::string>& value) {
    return value ? csvTextField(*value) : std::string();
}

std::string number(const std::optional<int>& value) {
    return value ? std::to_string(*value) : std::string();
}

std::string time(const std::optional<calc::TimeValue>& value) {
    std::string out;
    if (value) {
        calc::appendTimeOfDay(out, *value);
    }
    return out;
}

// The number that text writes with decimal digits only, at least one.
std::optional<std::int64_t> digitsOnly(std::string_view text) {
    // An unsigned target makes from_chars refuse a minus sign, and it skips neither blanks nor a
    // plus. Comparing result.ptr with the end refuses trailing characters, so "12a" gives nothing.
    std::uint64_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || result.ec != std::errc{} || result.ptr != text.data() + text.size()) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(value);
}

// The seconds of a total "h:mm" or "h:mm:ss" (hours of one to nine digits).
std::optional<std::int64_t> totalSeconds(std::string_view total) {
    const auto colon = total.find(':');
    // At most nine hour digits keep the later arithmetic far inside 64 bits: 999999999 hours are
    // about 3.6e12 seconds, and reducedNightHours multiplies that by 8. A colon in first place
    // passes here but leaves digitsOnly an empty text, which it refuses.
    if (colon == std::string_view::npos || colon > 9) {
        return std::nullopt;
    }
    const auto hours = digitsOnly(total.substr(0, colon));
    const std::string_view rest = total.substr(colon + 1);
    if (!hours || (rest.size() != 2 && rest.size() != 5)) {
        return std::nullopt;
    }
    const auto minutes = digitsOnly(rest.substr(0, 2));
    // Two characters after the first colon mean no seconds, taken as 0; five need a second colon
    // in the middle, so "7:00:30" is read and "7:00.30" is not.
    const auto seconds = rest.size() == 5 && rest[2] == ':' ? digitsOnly(rest.substr(3))
                         : rest.size() == 2                 ? std::optional<std::int64_t>(0)
                                                            : std::nullopt;
    if (!minutes || !seconds || *minutes > 59 || *seconds > 59) {
        return std::nullopt;
    }
    return *hours * 3600 + *minutes * 60 + *seconds;
}

}  // namespace

std::string csvField(std::string_view text) {
    // For example, a;"b" is written as "a;""b""", while a text without special characters or outer
    // blanks passes unchanged.
    const bool quoted = text.find_first_of("\";\r\n") != std::string_view::npos ||
                        (!text.empty() && (isBlank(text.front()) || isBlank(text.back())));
    if (!quoted) {
        return std::string(text);
    }
    std::string field = "\"";
    for (char c : text) {
        field += c;
        if (c == '"') {
            field += '"';
        }
    }
    return field + "\"";
}

std::string csvTextField(std::string_view text) {
    // The apostrophe goes in before csvField decides on quotes, so it ends up inside them: =A;B
    // becomes "'=A;B".
    if (!text.empty() &&
        std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos) {
        return csvField("'" + std::string(text));
    }
    return csvField(text);
}

std::optional<std::string> reducedNightHours(std::string_view total) {
    // Seconds x 8 / 7 / 60 is seconds x 8 / 420, and adding 210, half the divisor, makes the
    // integer division round to the nearest. For 7:00:30, 25230 x 8 + 210 = 202050, and 202050 /
    // 420 gives 481 minutes, written 08:01.
    const auto clock = totalSeconds(total);
    if (!clock) {
        return std::nullopt;
    }
    // clock x 60 / 52.5 seconds is clock x 8 / 7; in minutes, rounded to the nearest.
    const std::int64_t reduced = (*clock * 8 + 210) / 420;
    std::string h = std::to_string(reduced / 60);
    if (h.size() < 2) {
        h.insert(0, "0");
    }
    const std::int64_t m = reduced % 60;
    return h + ":" + (m < 10 ? "0" : "") + std::to_string(m);
}

std::string csvHeader(CsvLayout layout, const rules::Options& options) {
    std::vector<std::string> added;
    for (const rules::SummaryColumn c : addedFigures(layout, options)) {
        added.push_back(csvField(std::string(rules::summaryHeading(c)) + kRuled));
    }
    if (addsRemarks(layout, options)) {
        added.push_back(std::string(rules::summaryHeading(rules::SummaryColumn::Notes)) + kRuled);
    }
    std::string out;
    if (layout == CsvLayout::Cards) {
        appendRow(out,
                  {"Ficha", "Nome", "Mês", "Horas Trabalhadas", "Horas Extras", "Horas Noturnas",
                   "Horas a Menor", "Horas Noturnas Reduzidas"},
                  added);
    } else {
        appendRow(out,
                  {"Ficha", "Nome", "Mês", "Dia", "Horas Extras", "Horas Noturnas", "Horas Diárias",
                   "Entrada 1", "Saída 1", "Entrada 2", "Saída 2"},
                  added);
    }
    return out;
}

std::string csvRows(const ExportCard& card, CsvLayout layout,
                    const std::optional<calc::CardDays>& days, const rules::Options& options,
                    const rules::CardPayroll* payroll) {
    const calc::CardRow& c = card.card;
    const std::vector<rules::SummaryColumn> figures = addedFigures(layout, options);
    const bool remarks = addsRemarks(layout, options);
    std::string out;
    if (layout == CsvLayout::Cards) {
        std::vector<std::string> added;
        // Without a payroll the cells are still added, empty, so that the row has as many fields
        // as the header.
        for (const rules::SummaryColumn f : figures) {
            added.push_back(payroll ? rules::figureText(payroll->totals, f) : std::string());
        }
        if (remarks) {
            // summaryCell takes a whole summary card, so one holding nothing but the notes is made
            // for it; the wording then matches the payroll summary's.
            rules::SummaryCard notes;
            if (payroll) {
                notes.payroll.notes = payroll->notes;
            }
            added.push_back(csvTextField(rules::summaryCell(notes, rules::SummaryColumn::Notes)));
        }
        // A missing or unreadable night total leaves its reduced cell empty, and the rest of the
        // row is still written.
        const auto reduced = c.T_HNOTURNA ? reducedNightHours(*c.T_HNOTURNA) : std::nullopt;
        appendRow(out,
                  {number(card.CONTROLE), text(c.NOME), text(c.MES), text(c.T_HDIURNA),
                   text(c.T_EXTRA), text(c.T_HNOTURNA), text(c.H_MENOR), reduced.value_or("")},
                  added);
        return out;
    }
    // The empty vectors are named locals because the references below may bind to them and must
    // stay valid through the loop.
    const std::vector<rules::DayPayroll> noDays;
    const std::vector<rules::DayPayroll>& ruled = payroll ? payroll->days : noDays;
    auto ruledDay = ruled.begin();
    const std::vector<calc::StoredDay> none;
    const std::vector<calc::StoredDay>& kept = days ? days->days : none;
    auto day = kept.begin();
    // The kept days and the ruled days are walked alongside k, each with a cursor that only moves
    // forward, so both lists must be in ascending day order. With days 3 and 5 kept, the cursor
    // waits on 5 while k is 4, giving empty inputs, and matches when k is 5. If a day occurs
    // twice, its first entry is used.
    for (int k = 1; k <= calc::CardRow::kDays; ++k) {
        const auto& extra = c.H_EXTRA[k - 1];
        const auto& night = c.H_NOTURNA[k - 1];
        while (day != kept.end() && day->day < k) {
            ++day;
        }
        const calc::StoredDay* typed = day != kept.end() && day->day == k ? &*day : nullptr;
        // Takes the member to read as a pointer, so that one null check serves all five typed
        // times.
        const auto input = [typed](calc::TimeValue calc::StoredDay::*t) {
            return typed ? time(typed->*t) : std::string();
        };
        while (ruledDay != ruled.end() && ruledDay->day < k) {
            ++ruledDay;
        }
        const rules::DayPayroll* dayFigures =
            ruledDay != ruled.end() && ruledDay->day == k ? &*ruledDay : nullptr;
        std::vector<std::string> added;
        for (const rules::SummaryColumn f : figures) {
            added.push_back(dayFigures ? rules::figureText(*dayFigures, f) : std::string());
        }
        if (remarks) {
            added.push_back(dayFigures ? csvTextField(rules::dayRemarks(*dayFigures, options))
                                       : std::string());
        }
        // One stored value is enough for a row, and the other cell is then empty. A day found only
        // among the kept or ruled days gets no row.
        if (extra || night) {
            appendRow(out,
                      {number(card.CONTROLE), text(c.NOME), text(c.MES), std::to_string(k),
                       time(extra), time(night), input(&calc::StoredDay::diaria),
                       input(&calc::StoredDay::e1p), input(&calc::StoredDay::s1p),
                       input(&calc::StoredDay::e2p), input(&calc::StoredDay::s2p)},
                      added);
        }
    }
    return out;
}

CardCsvExport::CardCsvExport(std::filesystem::path target, CsvLayout layout,
                             const rules::Options& options)
    : file_(std::move(target)), layout_(layout), options_(options) {}

void CardCsvExport::Add(const ExportCard& card, const std::optional<calc::CardDays>& days,
                        const rules::CardPayroll* payroll) {
    // The byte-order mark and header wait for the first card because any write would create the
    // file, and an export without cards must leave none.
    if (cards_ == 0) {
        file_.Write(kByteOrderMark);
        file_.Write(csvHeader(layout_, options_));
    }
    file_.Write(csvRows(card, layout_, days, options_, payroll));
    // Counted only once the rows were accepted, so a card whose write throws is not included.
    ++cards_;
}

bool CardCsvExport::Commit() {
    if (cards_ == 0) {
        return false;
    }
    file_.Commit();
    return true;
}

}  // namespace exporting
