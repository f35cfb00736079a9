#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "export/ExportFile.h"
#include "rules/Options.h"
#include "rules/PayrollTexts.h"

namespace exporting {

// The payroll summary as a spreadsheet, in the program's convention (UTF-8 with a byte-order
// mark, ";" between fields, CR LF line ends): a header row of the summary's columns under the
// options (rules::summaryColumns), one row per card, then an empty row and the row
// "Regras de cálculo" with the options in words, so the file says how its figures were worked
// out. A stored text that a spreadsheet would take for a formula gets a "'" in front
// (csvTextField).

// The header row, ended by CR LF.
std::string summaryCsvHeader(const rules::Options& options);
// A card's row, ended by CR LF.
std::string summaryCsvRow(const rules::SummaryCard& card, const rules::Options& options);
// The rows after the cards: an empty one, and "Regras de cálculo" with `optionsText`.
std::string summaryCsvEnd(const std::string& optionsText);

// The summary written to one file, which appears only whole, at Commit (ExportFile).
class PayrollSummaryCsv {
  public:
    PayrollSummaryCsv(std::filesystem::path target, rules::Options options,
                      std::string optionsText);

    // Throws ExportError when the file cannot be written; nothing of it is left then.
    void Add(const rules::SummaryCard& card);
    // True when the file is in place; false, with no file made at all, when no card was added.
    // Throws ExportError when the file cannot be written; nothing of it is left then.
    bool Commit();

    std::uint64_t Cards() const { return cards_; }

  private:
    ExportFile file_;
    rules::Options options_;
    std::string optionsText_;
    std::uint64_t cards_ = 0;
};

}  // namespace exporting
