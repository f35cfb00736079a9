#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "calc/CardDays.h"
#include "calc/CardRow.h"
#include "export/ExportFile.h"
#include "rules/Options.h"
#include "rules/Payroll.h"

namespace exporting {

// One stored card as the export reads it: its number (CONTROLE) and its columns.
struct ExportCard {
    std::optional<int> CONTROLE;
    calc::CardRow card;
};

// What a row of the spreadsheet is.
enum class CsvLayout {
    // One row per card: number, name, month, the four month totals as stored, and the night
    // hours counted in reduced night hours.
    Cards,
    // One row per card and saved day: number, name, month, day, the day's extra and night
    // hours, and, from the days kept beside the card, the daily hours and the four times
    // typed (empty for a card stored before they were kept). A day never saved (neither hours
    // stored) has no row.
    Days,
};

// One field of a CSV row: as it is, or between double quotes (inner quotes doubled) when it
// holds a quote, a ";", a line break or blanks at either end (RFC 4180, with ";" as the
// separator of Brazilian spreadsheets). Never throws but for std::bad_alloc.
std::string csvField(std::string_view text);

// A stored text as a field: csvField, and a text that a spreadsheet would take for a formula
// (beginning with "=", "+", "-", "@", a tab or a carriage return) gets a "'" in front, so that
// opening the file never runs what a name holds.
std::string csvTextField(std::string_view text);

// The night hours of a month total ("h:mm:ss" or "h:mm", hours of any length) counted in
// reduced night hours of 52 min 30 s (CLT art. 73): clock time x 60 / 52.5, rounded to the
// nearest minute (a tie cannot happen for whole seconds), as "hh:mm" with at least two hour
// digits: 07:00:00 gives 08:00, 52:30:00 gives 60:00. Nothing when the text is not a time.
std::optional<std::string> reducedNightHours(std::string_view total);

// Under the office's options, a layout ends with columns of its own, after those it always has
// (which never change, the reduced night hours of the stored total included): with an option
// that changes a figure, the payroll figures (rules::figureColumns: per card its totals, per day
// the day's, no DSR) and, per card, why figures are missing (the payroll's notes); per day, with
// any option, the day's remarks (rules::dayRemarks). Each added column's heading ends in
// " (regras)". With every option off there is none, and the files are as they were before the
// rules.

// The header row of a layout, ended by CR LF.
std::string csvHeader(CsvLayout layout, const rules::Options& options = {});

// The rows of one card in a layout, each ended by CR LF; `days`, the days kept beside it
// (nothing for a card stored before they were kept), give the days' inputs; `payroll`, the
// card's figures under `options`, the added columns (empty cells without it).
std::string csvRows(const ExportCard& card, CsvLayout layout,
                    const std::optional<calc::CardDays>& days = std::nullopt,
                    const rules::Options& options = {},
                    const rules::CardPayroll* payroll = nullptr);

// A spreadsheet of cards written to one file: UTF-8 with a byte-order mark, ";" between fields,
// CR LF line ends, the header row then the cards' rows in the order added. The file appears
// only whole, at Commit (see ExportFile).
class CardCsvExport {
public:
  // Under the office's options (with their columns, csvHeader), none by default.
  CardCsvExport(std::filesystem::path target, CsvLayout layout, const rules::Options& options = {});

  // Throws ExportError when the file cannot be written; nothing of it is left then.
  void Add(const ExportCard& card, const std::optional<calc::CardDays>& days = std::nullopt,
           const rules::CardPayroll* payroll = nullptr);
  // True when the file is in place; false, with no file made at all, when no card was added.
  // Throws ExportError when the file cannot be written; nothing of it is left then.
  bool Commit();

  std::uint64_t Cards() const { return cards_; }

private:
    ExportFile file_;
    CsvLayout layout_;
    rules::Options options_;
    std::uint64_t cards_ = 0;
};

}  // namespace exporting
