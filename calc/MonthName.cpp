/*
 * Names are matched by folding both sides to lower-case, accent-free code points and comparing the
 * results whole. The year functions work from the resulting number and from the date they are
 * handed, so nothing here reads the clock or keeps state between calls.
 */
#include "calc/MonthName.h"

#include <array>
#include <string>

#include "base/Utf8.h"

namespace calc {

namespace {

// A name's position is its month number less one, which monthOfName and monthName both rely on, so
// the order must not change.
constexpr std::array<std::string_view, 12> kNames = {
    "Janeiro", "Fevereiro", "Março",    "Abril",   "Maio",     "Junho",
    "Julho",   "Agosto",    "Setembro", "Outubro", "Novembro", "Dezembro"};

bool isBlank(char32_t c) {
    return c == U' ' || c == U'\t' || c == U'\u00A0';
}

// The letter with its accent and case taken off, for the letters Portuguese writes; any other
// character as it is, lower-cased when it is a plain letter.
char32_t folded(char32_t c) {
    if (c >= U'A' && c <= U'Z') {
        return c - U'A' + U'a';
    }
    struct Accented {
        std::u32string_view forms;
        char32_t letter;
    };
    static constexpr Accented kAccented[] = {
        {U"áàâãäÁÀÂÃÄ", U'a'}, {U"éèêëÉÈÊË", U'e'}, {U"íìîïÍÌÎÏ", U'i'},
        {U"óòôõöÓÒÔÕÖ", U'o'}, {U"úùûüÚÙÛÜ", U'u'}, {U"çÇ", U'c'},
    };
    for (const auto& a : kAccented) {
        if (a.forms.find(c) != std::u32string_view::npos) {
            return a.letter;
        }
    }
    return c;
}

// The text's characters folded, blanks at either end left out; nothing when it is not UTF-8.
std::optional<std::u32string> foldedText(std::string_view text) {
    std::u32string out;
    while (!text.empty()) {
        char32_t c = 0;
        // A count of 0 ends the whole conversion; going on would leave the text no shorter and the
        // loop would never finish.
        const std::size_t n = base::decodeUtf8(text, c);
        if (n == 0) {
            return std::nullopt;
        }
        text.remove_prefix(n);
        out += folded(c);
    }
    while (!out.empty() && isBlank(out.back())) {
        out.pop_back();
    }
    std::size_t lead = 0;
    while (lead < out.size() && isBlank(out[lead])) {
        ++lead;
    }
    // For text made only of blanks the first loop has already emptied the string, so lead is still
    // 0 and the result is empty, which monthOfName turns down.
    return out.substr(lead);
}

}  // namespace

std::optional<int> monthOfName(std::string_view text) {
    const auto typed = foldedText(text);
    if (!typed || typed->empty()) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        // The dereference has no check because the table's own names must decode; a name that is
        // not valid UTF-8 would break this.
        if (*foldedText(kNames[i]) == *typed) {
            return static_cast<int>(i) + 1;
        }
    }
    return std::nullopt;
}

std::string_view monthName(int month) {
    if (month < 1 || month > 12) {
        return {};
    }
    return kNames[static_cast<std::size_t>(month - 1)];
}

int cardYear(int month, std::chrono::year_month_day today) {
    const int year = static_cast<int>(today.year());
    // With today in March 2027, month 3 gives 2027 and month 4 gives 2026.
    return month <= static_cast<int>(static_cast<unsigned>(today.month())) ? year : year - 1;
}

std::optional<int> cardYearOfMonthText(std::string_view monthText,
                                       std::chrono::year_month_day today) {
    const auto month = monthOfName(monthText);
    if (!month) {
        return std::nullopt;
    }
    return cardYear(*month, today);
}

}  // namespace calc
