/*
 * Builds the payroll summary as CSV text and writes it card by card. Header and rows both take
 * their columns from rules::summaryColumns, so the same options must serve both, which the class
 * ensures by keeping its own copy.
 */
#include "export/PayrollSummaryCsv.h"

#include "export/CardCsv.h"

namespace exporting {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kRowEnd = "\r\n";

// Only these columns get the formula guard; a figure beginning with "-" would become text if an
// apostrophe were put before it.
bool isText(rules::SummaryColumn column) {
    return column == rules::SummaryColumn::Name || column == rules::SummaryColumn::Month ||
           column == rules::SummaryColumn::Notes;
}

}  // namespace

std::string summaryCsvHeader(const rules::Options& options) {
    std::string out;
    for (const rules::SummaryColumn c : rules::summaryColumns(options)) {
        out += out.empty() ? "" : ";";
        out += csvField(rules::summaryHeading(c));
    }
    return out += kRowEnd;
}

std::string summaryCsvRow(const rules::SummaryCard& card, const rules::Options& options) {
    std::string out;
    // A first cell may be empty, so a flag decides on the separator where the header can test its
    // output.
    bool first = true;
    for (const rules::SummaryColumn c : rules::summaryColumns(options)) {
        if (!first) {
            out += ';';
        }
        first = false;
        const std::string cell = rules::summaryCell(card, c);
        out += isText(c) ? csvTextField(cell) : csvField(cell);
    }
    return out += kRowEnd;
}

std::string summaryCsvEnd(const std::string& optionsText) {
    // The last card's row has already ended its line, so this leading line end makes the empty
    // row.
    return std::string(kRowEnd) + "Regras de cálculo;" + csvTextField(optionsText) +
           std::string(kRowEnd);
}

PayrollSummaryCsv::PayrollSummaryCsv(std::filesystem::path target, rules::Options options,
                                     std::string optionsText)
    : file_(std::move(target)), options_(options), optionsText_(std::move(optionsText)) {}

void PayrollSummaryCsv::Add(const rules::SummaryCard& card) {
    if (cards_ == 0) {
        file_.Write(kByteOrderMark);
        file_.Write(summaryCsvHeader(options_));
    }
    file_.Write(summaryCsvRow(card, options_));
    ++cards_;
}

bool PayrollSummaryCsv::Commit() {
    if (cards_ == 0) {
        return false;
    }
    // The closing rows are written here, after the last card, so no card may be added after
    // Commit.
    file_.Write(summaryCsvEnd(optionsText_));
    file_.Commit();
    return true;
}

}  // namespace exporting
