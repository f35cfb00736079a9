#pragma once

#include <QByteArray>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "calc/CardDays.h"
#include "calc/CardRow.h"
#include "print/CardWriter.h"

namespace print {

// One stored card as its monthly time sheet ("espelho de ponto") shows it.
struct TimeSheetCard {
    std::optional<std::int64_t> controle;
    calc::CardRow row;
    // Its days, year and employee as kept beside it; nothing for a card stored before its days
    // were kept.
    std::optional<calc::CardDays> days;
    // A remark for the day d at index d - 1 (the labour rules' later: a holiday, a rest day, an
    // alert); an empty text, or no entry, for none.
    std::vector<std::string> remarks;
};

// What one sheet says, line by line, before it is drawn: the texts a person reads on the page.
struct TimeSheetText {
    std::string title;     // "ESPELHO DE PONTO"
    std::string company;   // "Empresa: ..."
    std::string employee;  // "Funcionário: ..."
    std::string cpfPis;    // "CPF/PIS: ...", or "" when the card does not know it
    std::string month;     // "Mês: Março de 2027", or the month as stored when it has no year
    std::string card;      // "Cartão N.º 12", or "" without a number

    struct Line {
        std::string day;      // "01" to "31"
        std::string weekday;  // "Seg", ... "Dom"; "" when the card has no year
        std::string e1p, s1p, e2p, s2p;
        std::string trab, noturna, extra, menor;
        std::string remark;
    };
    std::vector<Line> lines;  // every day of the month (31 without a year), and any day kept
                              // beyond it
    std::string totalTrab, totalNoturna, totalExtra, totalMenor;  // as stored
    std::string note;                                             // why the days are missing, or ""
    std::string declaration;  // that the times are the ones worked
    std::string placeAndDate;
    std::string employeeSignature, employerSignature;
};

// The texts of a card's sheet: the header from the company name, the card's name, month and
// year (and CPF/PIS when known); a line for every day of the month, with its weekday, the four
// times typed, the worked, night, extra and short hours (hh:mm), empty for a day not worked; the
// month's totals as stored; the remarks; a note when the days were stored before they were
// kept; the declaration and the signatures. Never throws beyond std::bad_alloc.
TimeSheetText timeSheetText(const TimeSheetCard& card, const std::optional<std::string>& company);

// The monthly time sheets as PDF pages drawn by the program: A4 portrait, one page per card,
// for the employee to sign. The texts of timeSheetText in a proportional font embedded in the
// file (DejaVu Sans, Debian's fonts-dejavu-core), the stored texts in full Unicode, a text too
// long for its place cut with "…".
//
// Needs a QGuiApplication (fonts); may run on any thread. The bytes reach the sink as the
// document grows: each finished page, and the rest at Finish.
class TimeSheetWriter {
  public:
    // Starts the document. Never throws but for std::bad_alloc; a sink failure shows in
    // AddSheet or Finish.
    TimeSheetWriter(ByteSink sink, std::optional<std::string> nomeEmpresa);
    // A document that was not finished is abandoned: what the sink got is not a whole PDF.
    ~TimeSheetWriter();
    TimeSheetWriter(const TimeSheetWriter&) = delete;
    TimeSheetWriter& operator=(const TimeSheetWriter&) = delete;

    // Adds a card's page. Throws what the sink threw, once it has failed.
    void AddSheet(const TimeSheetCard& card);
    // Ends the document: the last bytes reach the sink. A document of no sheet is one empty
    // page. Throws what the sink threw.
    void Finish();

    std::uint64_t SheetsWritten() const { return sheets_; }

  private:
    struct Drawing;
    std::unique_ptr<Drawing> drawing_;
    std::optional<std::string> nomeEmpresa_;
    std::uint64_t sheets_ = 0;
};

// Loads the sheets' font, once: call it on the thread of the QGuiApplication before the first
// sheet is drawn on another. Never throws.
void prepareTimeSheetFonts() noexcept;

// The sheets of the cards as one whole PDF, in memory. Throws std::bad_alloc only.
QByteArray timeSheetsPdf(std::span<const TimeSheetCard> cards,
                         const std::optional<std::string>& nomeEmpresa);

}  // namespace print
