#include "print/CardLayout.h"

#include <charconv>
#include <string_view>

#include "calc/TimeOfDayText.h"
#include "print/Windows1252.h"

namespace print {
namespace {

constexpr std::string_view kHeading =
    "      Dia:         H. Noturna           H.Extra              Dia:         H. Noturna"
    "           H.Extra";
constexpr std::string_view kMonthLabel = "                  mes de apuracao: ";
constexpr std::string_view kNightTotalLabel = "Total de Horas Noturnas: ";
constexpr std::string_view kExtraTotalLabel = "             Total de Horas Extras:  ";
constexpr std::string_view kWorkedTotalLabel = "Total de Horas Trabalhadas: ";
constexpr std::string_view kShortTotalLabel = "         Total de Horas a Menor: ";

// Where the layout goes. Everything the layout writes itself is ASCII and the same in both
// forms; only the stored texts and the line ends differ.

// The printer's bytes: stored texts in Windows-1252, lines ended by CR LF.
class PrinterBytes {
public:
    explicit PrinterBytes(std::string& out) : out_(out) {}
    std::string& Ascii() { return out_; }
    void Text(const std::string& utf8) { appendWindows1252(out_, utf8); }
    void EndLine() { out_ += kLineEnd; }

private:
    std::string& out_;
};

// The lines as text: stored texts as they are (UTF-8), no line ends.
class TextLines {
public:
    explicit TextLines(CardText& lines) : lines_(lines) {}
    std::string& Ascii() { return lines_[line_]; }
    void Text(const std::string& utf8) { lines_[line_] += utf8; }
    void EndLine() { ++line_; }

private:
    CardText& lines_;
    std::size_t line_ = 0;
};

template <class Out>
void appendText(Out& out, const std::optional<std::string>& text) {
    if (text) {
        out.Text(*text);
    }
}

template <class Out>
void appendNumber(Out& out, const std::optional<int>& number) {
    char digits[16];
    const auto result = std::to_chars(digits, digits + sizeof digits, number.value_or(0));
    out.Ascii().append(digits, result.ptr);
}

template <class Out>
void appendTime(Out& out, const std::optional<calc::TimeValue>& time) {
    calc::appendTimeOfDay(out.Ascii(), time.value_or(calc::TimeValue{}));
}

// Day k's group: its number, 13 blanks, its night hours, 10 blanks, its extra hours.
template <class Out>
void appendDay(Out& out, const calc::CardRow& row, int k) {
    appendNumber(out, row.DIA[k - 1]);
    out.Ascii().append(13, ' ');
    appendTime(out, row.H_NOTURNA[k - 1]);
    out.Ascii().append(10, ' ');
    appendTime(out, row.H_EXTRA[k - 1]);
}

// The one description of a card's 21 lines, for both forms.
template <class Out>
void layOutCard(Out& out, const calc::CardRow& row, const std::optional<std::string>& nomeEmpresa) {
    out.Ascii().append(46, ' ');
    appendText(out, nomeEmpresa);
    out.EndLine();

    out.Ascii() += "Nome: ";
    appendText(out, row.NOME);
    out.Ascii() += kMonthLabel;
    appendText(out, row.MES);
    out.EndLine();

    out.Ascii() += kHeading;
    out.EndLine();

    // Days 1 to 9 take one blank more than days 10 to 15, so that both end in column 8.
    for (int k = 1; k <= 15; ++k) {
        out.Ascii().append(k <= 9 ? 7 : 6, ' ');
        appendDay(out, row, k);
        out.Ascii().append(14, ' ');
        appendDay(out, row, k + 15);
        out.EndLine();
    }

    out.Ascii().append(6, ' ');
    appendDay(out, row, 31);
    out.EndLine();

    out.Ascii() += kNightTotalLabel;
    appendText(out, row.T_HNOTURNA);
    out.Ascii() += kExtraTotalLabel;
    appendText(out, row.T_EXTRA);
    out.EndLine();

    out.Ascii() += kWorkedTotalLabel;
    appendText(out, row.T_HDIURNA);
    out.Ascii() += kShortTotalLabel;
    appendText(out, row.H_MENOR);
    out.EndLine();
}

}  // namespace

void appendCardLayout(std::string& out, const calc::CardRow& row,
                      const std::optional<std::string>& nomeEmpresa) {
    PrinterBytes bytes(out);
    layOutCard(bytes, row, nomeEmpresa);
}

std::string cardLayout(const calc::CardRow& row, const std::optional<std::string>& nomeEmpresa) {
    std::string out;
    out.reserve(2400);
    appendCardLayout(out, row, nomeEmpresa);
    return out;
}

CardText cardText(const calc::CardRow& row, const std::optional<std::string>& nomeEmpresa) {
    CardText lines;
    TextLines text(lines);
    layOutCard(text, row, nomeEmpresa);
    return lines;
}

}  // namespace print
