#pragma once

// The cards that the card driver finalizes through the window, and every column each must be
// stored with: shared by the driver and by the tests that kill it or run two of it at once, so
// that a stored row can be checked whole against what the driver meant.
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace cardplan {

// A kind of day as typed, with its results in minutes.
struct DayKind {
    const char* diaria;
    const char* e1p;
    const char* s1p;
    const char* e2p;
    const char* s2p;
    int trab;
    int noturna;
    int extra;
    int menor;
};

inline constexpr DayKind kKinds[] = {
    {"08:00", "08:00", "12:00", "13:00", "17:00", 8 * 60, 0, 0, 0},
    {"08:00", "08:00", "12:00", "13:00", "19:30", 8 * 60, 0, 2 * 60 + 30, 0},
    {"08:00", "18:00", "23:00", "23:30", "03:00", 8 * 60, 4 * 60 + 30, 30, 0},
    {"08:00", "08:00", "12:00", "13:00", "16:00", 7 * 60, 0, 0, 60},  // short: confirmed
};

inline const char* const kMonths[] = {"Janeiro",  "Fevereiro", "Março",    "Abril",
                                      "Maio",     "Junho",     "Julho",    "Agosto",
                                      "Setembro", "Outubro",   "Novembro", "Dezembro"};

struct PlannedDay {
    int dia;
    int kind;
};

struct Card {
    std::string nome;
    int month;  // index into kMonths
    std::vector<PlannedDay> days;
};

inline std::uint32_t mix(std::uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

// Card `index` of the driver copy named `copy`: its name says both, so every card of every run
// has a name of its own. One to three days, on different day numbers; or, when `dayCount` is
// given (at most 10), that many days close together.
inline Card plan(const std::string& copy, int index, int dayCount = 0) {
    std::uint32_t h = 2166136261U;
    for (unsigned char c : copy) {
        h = (h ^ c) * 16777619U;
    }
    h = mix(h ^ static_cast<std::uint32_t>(index) * 0x9e3779b9U);
    Card card;
    card.nome = copy + "-" + std::to_string(index) + " D'Ávila \"Zé\"";
    card.month = static_cast<int>(h % 12);
    const int days = dayCount > 0 ? dayCount : 1 + static_cast<int>((h >> 4) % 3);
    const int spread = dayCount > 0 ? 3 : 9;
    int dia = 1 + static_cast<int>((h >> 8) % spread);
    for (int d = 0; d < days; ++d) {
        h = mix(h + 1);
        card.days.push_back({dia, static_cast<int>(h % 4)});
        dia += 1 + static_cast<int>((h >> 8) % spread);
    }
    return card;
}

// Card `index` as the driver corrects it once stored ("Corrigir cartão..."): its last day typed
// again as the next kind of day or, for every second card, a day added after its last.
inline Card corrected(const Card& card, int index) {
    Card fixed = card;
    PlannedDay& last = fixed.days.back();
    if (index % 2 == 0 || last.dia >= 31) {
        last.kind = (last.kind + 1) % 4;
    } else {
        fixed.days.push_back({last.dia + 1, (last.kind + 2) % 4});
    }
    return fixed;
}

// A stored value as the checks compare it: "i:" and the digits of an integer, "t:" and a text,
// nothing for null.
using Column = std::optional<std::string>;

inline std::string timeText(int minutes) {
    char t[16];
    std::snprintf(t, sizeof t, "%02d:%02d:00", minutes / 60 % 24, minutes % 60);
    return t;
}

// A month total: hours with at least two digits, two-digit minutes, ":00".
inline std::string totalText(int minutes) {
    char t[24];
    std::snprintf(t, sizeof t, "%02d:%02d:00", minutes / 60, minutes % 60);
    return t;
}

// Every column of the card's row but CONTROLE, by name.
inline std::map<std::string, Column> expectedColumns(const Card& card) {
    std::map<std::string, Column> row;
    row["NOME"] = "t:" + card.nome;
    row["MES"] = std::string("t:") + kMonths[card.month];
    for (int d = 1; d <= 31; ++d) {
        const std::string n = std::to_string(d);
        row["DIA" + n] = "i:" + n;
        row["H_DIRUNA" + n] = std::nullopt;
        row["H_NOTURNA" + n] = std::nullopt;
        row["H_EXTRA" + n] = std::nullopt;
    }
    int trab = 0, noturna = 0, extra = 0, menor = 0;
    for (const PlannedDay& day : card.days) {
        const DayKind& k = kKinds[day.kind];
        const std::string n = std::to_string(day.dia);
        row["H_NOTURNA" + n] = "t:" + timeText(k.noturna);
        row["H_EXTRA" + n] = "t:" + timeText(k.extra);
        trab += k.trab;
        noturna += k.noturna;
        extra += k.extra;
        menor += k.menor;
    }
    row["T_HDIURNA"] = "t:" + totalText(trab);
    row["T_HNOTURNA"] = "t:" + totalText(noturna);
    row["T_EXTRA"] = "t:" + totalText(extra);
    row["H_MENOR"] = "t:" + totalText(menor);
    row["H_NOTURNA"] = std::nullopt;
    return row;
}

}  // namespace cardplan
