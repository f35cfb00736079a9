#include "print/CardLayout.h"

#include <charconv>
#include <string_view>

#include "print/TimeOfDayText.h"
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

void appendText(std::string& out, const std::optional<std::string>& text) {
    if (text) {
        appendWindows1252(out, *text);
    }
}

void appendNumber(std::string& out, const std::optional<int>& number) {
    char digits[16];
    const auto result = std::to_chars(digits, digits + sizeof digits, number.value_or(0));
    out.append(digits, result.ptr);
}

void appendTime(std::string& out, const std::optional<calc::TimeValue>& time) {
    appendTimeOfDay(out, time.value_or(calc::TimeValue{}));
}

// Day k's group: its number, 13 blanks, its night hours, 10 blanks, its extra hours.
void appendDay(std::string& out, const CardRow& row, int k) {
    appendNumber(out, row.DIA[k - 1]);
    out.append(13, ' ');
    appendTime(out, row.H_NOTURNA[k - 1]);
    out.append(10, ' ');
    appendTime(out, row.H_EXTRA[k - 1]);
}

}  // namespace

void appendCardLayout(std::string& out, const CardRow& row,
                      const std::optional<std::string>& nomeEmpresa) {
    out.append(46, ' ');
    appendText(out, nomeEmpresa);
    out += kLineEnd;

    out += "Nome: ";
    appendText(out, row.NOME);
    out += kMonthLabel;
    appendText(out, row.MES);
    out += kLineEnd;

    out += kHeading;
    out += kLineEnd;

    // Days 1 to 9 take one blank more than days 10 to 15, so that both end in column 8.
    for (int k = 1; k <= 15; ++k) {
        out.append(k <= 9 ? 7 : 6, ' ');
        appendDay(out, row, k);
        out.append(14, ' ');
        appendDay(out, row, k + 15);
        out += kLineEnd;
    }

    out.append(6, ' ');
    appendDay(out, row, 31);
    out += kLineEnd;

    out += kNightTotalLabel;
    appendText(out, row.T_HNOTURNA);
    out += kExtraTotalLabel;
    appendText(out, row.T_EXTRA);
    out += kLineEnd;

    out += kWorkedTotalLabel;
    appendText(out, row.T_HDIURNA);
    out += kShortTotalLabel;
    appendText(out, row.H_MENOR);
    out += kLineEnd;
}

std::string cardLayout(const CardRow& row, const std::optional<std::string>& nomeEmpresa) {
    std::string out;
    out.reserve(2400);
    appendCardLayout(out, row, nomeEmpresa);
    return out;
}

}  // namespace print
