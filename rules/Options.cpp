/*
 * Turns the options into two kinds of text: a key=value line to store, and a Portuguese sentence
 * for people. The stored form is driven by one table of keys and member pointers, which
 * optionsText walks to write and optionsFromText searches to read, so both sides agree on the
 * names. The movable days are reached by enumerator through fieldOf, shared by Keeps and SetKeeps.
 */
#include "rules/Options.h"

#include <vector>

namespace rules {

namespace {

// The stored keys, in the order they are written. Never rename one: stored texts use them.
struct Key {
    std::string_view name;
    bool Options::*field;
};
// An option without a row here is neither written nor read back, so a new field needs its own key.
constexpr Key kKeys[] = {
    {"domingos_feriados_100", &Options::sundaysAndHolidaysAt100},
    {"reflexo_dsr", &Options::dsrReflex},
    {"tolerancia", &Options::tolerance},
    {"prorrogacao_noturna", &Options::nightExtension},
    {"hora_noturna_reduzida", &Options::reducedNightHour},
    {"alertas", &Options::alerts},
    {"sexta_feira_santa", &Options::goodFriday},
    {"carnaval_segunda", &Options::carnivalMonday},
    {"carnaval_terca", &Options::carnivalTuesday},
    {"quarta_feira_de_cinzas", &Options::ashWednesday},
    {"corpus_christi", &Options::corpusChristi},
};

// The last enumerator leaves the switch for the final return, so each path yields a field. With no
// default case, a compiler can still warn about an enumerator left out.
bool Options::*fieldOf(MovableDay day) {
    switch (day) {
        case MovableDay::GoodFriday:
            return &Options::goodFriday;
        case MovableDay::CarnivalMonday:
            return &Options::carnivalMonday;
        case MovableDay::CarnivalTuesday:
            return &Options::carnivalTuesday;
        case MovableDay::AshWednesday:
            return &Options::ashWednesday;
        case MovableDay::CorpusChristi:
            break;
    }
    return &Options::corpusChristi;
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
        s.remove_prefix(1);
    }
    // Line ends are dropped only at the back, so a stored text that ends in a newline still has
    // its last value read as "1" or "0".
    while (!s.empty() &&
           (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) {
        s.remove_suffix(1);
    }
    return s;
}

// "a", "a e b", "a, b e c".
std::string listed(const std::vector<std::string>& items) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) {
            out += i + 1 == items.size() ? " e " : ", ";
        }
        out += items[i];
    }
    return out;
}

}  // namespace

bool Options::Keeps(MovableDay day) const {
    return this->*fieldOf(day);
}

void Options::SetKeeps(MovableDay day, bool keep) {
    this->*fieldOf(day) = keep;
}

bool Options::ChangesFigures() const {
    return sundaysAndHolidaysAt100 || dsrReflex || tolerance || nightExtension || reducedNightHour;
}

std::string optionsText(const Options& options) {
    std::string out;
    for (const Key& k : kKeys) {
        if (!out.empty()) {
            out += ';';
        }
        out += k.name;
        out += options.*k.field ? "=1" : "=0";
    }
    return out;
}

Options optionsFromText(std::string_view text) {
    Options options;
    while (!text.empty()) {
        const std::size_t end = text.find(';');
        const std::string_view pair = text.substr(0, end);
        // The text moves past the pair before any of the checks below can skip it; otherwise a
        // malformed pair would repeat the loop forever.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);

        const std::size_t eq = pair.find('=');
        if (eq == std::string_view::npos) {
            continue;
        }
        const std::string_view name = trimmed(pair.substr(0, eq));
        const std::string_view value = trimmed(pair.substr(eq + 1));
        if (value != "1" && value != "0") {
            continue;
        }
        // An unknown name matches no row and changes nothing. When a key appears twice, the later
        // valid value wins.
        for (const Key& k : kKeys) {
            if (k.name == name) {
                options.*k.field = value == "1";
            }
        }
    }
    return options;
}

std::string describeOptions(const Options& options, std::size_t officeHolidays) {
    std::vector<std::string> on;
    if (options.sundaysAndHolidaysAt100) {
        on.emplace_back("domingos e feriados a 100% (Súmula 146 do TST)");
    }
    if (options.dsrReflex) {
        on.emplace_back("reflexo das horas extras no DSR (Súmula 172 do TST)");
    }
    if (options.tolerance) {
        on.emplace_back("tolerância de 5 minutos por marcação e 10 por dia (CLT art. 58 §1º)");
    }
    if (options.nightExtension) {
        on.emplace_back(
            "prorrogação da jornada noturna após as 05:00 como noturna (Súmula 60, II, do TST)");
    }
    if (options.reducedNightHour) {
        on.emplace_back("hora noturna reduzida de 52'30\" (CLT art. 73 §1º)");
    }
    if (options.alerts) {
        on.emplace_back("alertas de intervalo, descanso e jornada (CLT arts. 59, 66 e 71)");
    }
    if (on.empty()) {
        return "Horas como calculadas no cartão, sem opções.";
    }
    std::string out = "Opções: " + listed(on) + ".";

    // The holidays are named only for the two options whose figures depend on rest days. With
    // hours at 100%, the default calendar and two office dates, this adds "Feriados: nacionais,
    // Sexta-feira Santa e 2 datas do escritório."
    if (options.sundaysAndHolidaysAt100 || options.dsrReflex) {
        std::vector<std::string> days = {"nacionais"};
        if (options.goodFriday) {
            days.emplace_back("Sexta-feira Santa");
        }
        // The two Carnival days are merged into one item when both are kept, so the name is not
        // repeated in the list.
        if (options.carnivalMonday && options.carnivalTuesday) {
            days.emplace_back("Carnaval (segunda e terça-feira)");
        } else if (options.carnivalMonday) {
            days.emplace_back("Carnaval (segunda-feira)");
        } else if (options.carnivalTuesday) {
            days.emplace_back("Carnaval (terça-feira)");
        }
        if (options.ashWednesday) {
            days.emplace_back("Quarta-feira de Cinzas");
        }
        if (options.corpusChristi) {
            days.emplace_back("Corpus Christi");
        }
        if (officeHolidays == 1) {
            days.emplace_back("1 data do escritório");
        } else if (officeHolidays > 1) {
            days.emplace_back(std::to_string(officeHolidays) + " datas do escritório");
        }
        out += " Feriados: " + listed(days) + ".";
    }
    return out;
}

}  // namespace rules
