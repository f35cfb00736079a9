#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "print/CardWriter.h"
#include "rules/Options.h"
#include "rules/PayrollTexts.h"

namespace print {

// What heads the payroll summary's first page.
struct SummaryHeader {
    std::optional<std::string> company;  // the company row's name
    std::string employerId;              // "CNPJ: ..." or "CPF: ...", or ""
    std::string issued;                  // "Emitido em 05/12/2025 às 09:00"
    rules::Options options;              // which columns the table has
    std::string optionsText;             // the options in effect, in words
};

// The payroll summary as PDF pages drawn by the program: A4 landscape, "RESUMO PARA A FOLHA
// DE PAGAMENTO" and the page's number on every page, the company, the employer's number, when it
// was made and the options in words on the first; then a table of one line per card (number,
// name, month and year, the figures of rules::figureColumns, "hh:mm") whose headings every page
// repeats. A card's notes (why figures are missing) are numbered in its "Observações" and
// written out under the table, each once. In the time sheet's font (DejaVu Sans), stored texts in
// full Unicode, a text too long for its place cut with "…".
//
// Needs a QGuiApplication (fonts; prepareTimeSheetFonts on its thread first); may run on any
// thread. The bytes reach the sink as the document grows.
class PayrollSummaryWriter {
  public:
    // Never throws but for std::bad_alloc; a sink failure shows in Add or Finish.
    PayrollSummaryWriter(ByteSink sink, SummaryHeader header);
    // A document that was not finished is abandoned: what the sink got is not a whole PDF.
    ~PayrollSummaryWriter();
    PayrollSummaryWriter(const PayrollSummaryWriter&) = delete;
    PayrollSummaryWriter& operator=(const PayrollSummaryWriter&) = delete;

    // Adds a card's line, on a new page when the page is full. Throws what the sink threw.
    void Add(const rules::SummaryCard& card);
    // Writes the notes and ends the document. Throws what the sink threw.
    void Finish();

    std::uint64_t CardsWritten() const { return cards_; }

  private:
    struct Drawing;
    std::unique_ptr<Drawing> drawing_;
    std::uint64_t cards_ = 0;
};

}  // namespace print
