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
#include "rules/Calendar.h"
#include "rules/Options.h"
#include "rules/Payroll.h"

namespace print {

// The office's calculation rules as a sheet shows them, when any option is on.
struct SheetRules {
    rules::Options options;
    rules::Calendar calendar;    // the office's, for the rest days not worked
    rules::CardPayroll payroll;  // the card's figures under the options
    std::string optionsText;     // the options in effect, in words (rules::describeOptions)
};

// One stored card as its monthly time sheet ("espelho de ponto") shows it.
struct TimeSheetCard {
    std::optional<std::int64_t> controle;
    calc::CardRow row;
    // Its days, year and employee as kept beside it; nothing for a card stored before its days
    // were kept.
    std::optional<calc::CardDays> days;
    // A remark of the caller's own for the day d at index d - 1, before those of the rules; an
    // empty text, or no entry, for none.
    std::vector<std::string> remarks;
    // The employee's number as the register tells it ("CPF: 123.456.789-09"); when empty, the
    // card's own CPF or PIS as "CPF/PIS: ...", if it keeps one.
    std::string employeeId;
    // The office's options, when any is on: the days' figures, remarks and totals under them.
    // Nothing: the sheet shows what the card keeps.
    std::optional<SheetRules> rules;
};

// What one sheet says, line by line, before it is drawn: the texts a person reads on the page.
struct TimeSheetText {
    std::string title;     // "ESPELHO DE PONTO"
    std::string company;   // "Empresa: ..."
    std::string employer;  // the employer's "CNPJ: ..." or "CPF: ...", or ""
    std::string employee;  // "Funcionário: ..."
    std::string cpfPis;    // "CPF/PIS: ...", or "" when the card does not know it
    std::string month;     // "Mês: Março de 2027", or the month as stored when it has no year
    std::string card;      // "Cartão N.º 12", or "" without a number

    struct Line {
        std::string day;      // "01" to "31"
        std::string weekday;  // "Seg", ... "Dom"; "" when the card has no year
        std::string e1p, s1p, e2p, s2p;
        std::string trab, noturna, extra, menor;
        std::string hours100, noturnaReduzida;  // under the rules only
        std::string remark;
    };
    std::vector<Line> lines;  // every day of the month (31 without a year), and any day kept
                              // beyond it
    std::string totalTrab, totalNoturna, totalExtra, totalMenor;  // as stored
    std::string totalHours100, totalNoturnaReduzida;              // under the rules only
    std::string note;  // why the days or figures are missing, or ""

    // Under the office's options: the hours are the rules' (ordinary, extra at 50% and at 100%,
    // night, short), in a column of their own for the hours at 100% (with
    // sundaysAndHolidaysAt100) and the reduced night hours (with reducedNightHour); the totals
    // under them, "hh:mm", when an option changes a figure.
    bool underRules = false;
    bool shows100 = false;
    bool showsReduced = false;
    std::string dsr;          // "Reflexo das horas extras no DSR: 03:48 ...", or ""
    std::string options;      // the options in effect, in words, or ""
    std::string declaration;  // that the times are the ones worked
    std::string placeAndDate;
    std::string employeeSignature, employerSignature;
};

// The texts of a card's sheet: the header from the company name (and the employer's number),
// the card's name, month and year (and CPF/PIS when known); a line for every day of the month,
// with its weekday, the four times typed, the worked, night, extra and short hours (hh:mm),
// empty for a day not worked; the month's totals as stored; the remarks; a note when the days
// were stored before they were kept; the declaration and the signatures. With the card's rules,
// the figures, remarks (the day's holiday or Sunday, the alerts) and totals under them, the DSR
// reflex and the options in words. Never throws beyond std::bad_alloc.
TimeSheetText timeSheetText(const TimeSheetCard& card, const std::optional<std::string>& company,
                            const std::string& employerId = {});

// The monthly time sheets as PDF pages drawn by the program: A4 portrait, one page per card,
// for the employee to sign. The texts of timeSheetText in a proportional font embedded in the
// file (DejaVu Sans, Debian's fonts-dejavu-core), the stored texts in full Unicode, a text too
// long for its place cut with "…".
//
// Needs a QGuiApplication (fonts); may run on any thread. The bytes reach the sink as the
// document grows: each finished page, and the rest at Finish.
class TimeSheetWriter {
  public:
    // Starts the document; every sheet names the company and the employer's number
    // (`employerId`, "CNPJ: ..." or "", TimeSheetText::employer). Never throws but for
    // std::bad_alloc; a sink failure shows in AddSheet or Finish.
    TimeSheetWriter(ByteSink sink, std::optional<std::string> nomeEmpresa,
                    std::string employerId = {});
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
    std::string employerId_;
    std::uint64_t sheets_ = 0;
};

// Loads the sheets' font, once: call it on the thread of the QGuiApplication before the first
// sheet is drawn on another. Never throws.
void prepareTimeSheetFonts() noexcept;

// The sheets of the cards as one whole PDF, in memory. Throws std::bad_alloc only.
QByteArray timeSheetsPdf(std::span<const TimeSheetCard> cards,
                         const std::optional<std::string>& nomeEmpresa,
                         const std::string& employerId = {});

}  // namespace print
