/*
 * Turns a time clock's parsed file and its paired punches into cards ready to be stored.
 * surveyFile gathers who and which months the file holds; planImport then makes the cards of the
 * chosen employees for one month, each row calculated by finalizedRow. storedCardsLike finds the
 * stored cards those may replace, and reportText words the outcome. The employee's key in the file
 * ties the steps together and is kept as the card's cpfPis. Only storedCardsLike reads the
 * database, and nothing here writes to it.
 */
#include "data/cards/ClockImport.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <unordered_map>

#include "calc/CalcState.h"
#include "calc/CardSums.h"
#include "calc/DayCalculation.h"
#include "calc/MonthName.h"
#include "data/Query.h"

namespace data {

namespace {

int yearOf(const timeclock::Date& d) {
    return int(d.year());
}
int monthOf(const timeclock::Date& d) {
    return static_cast<int>(unsigned(d.month()));
}

// Wraps a time into one day. The day is added before the second remainder because C++ keeps the
// sign: with 86400 seconds a day, -3600 becomes 82800, and 90000 becomes 3600.
calc::TimeValue timeOfDay(calc::TimeValue value) {
    const std::int64_t day = calc::TimeValue::kSecondsPerDay;
    return calc::TimeValue::FromSeconds(((value.Seconds() % day) + day) % day);
}

}  // namespace

FileSurvey surveyFile(const timeclock::AfdFile& file, const timeclock::Pairing& pairing,
                      const std::vector<Employee>& registered) {
    FileSurvey survey;
    std::map<std::string, FileEmployee> byKey;
    for (const timeclock::EmployeeRecord& r : file.employees) {
        FileEmployee& e = byKey[r.key];
        e.key = r.key;
        // A later record without a name does not wipe out an earlier name.
        if (!r.name.empty()) {
            e.nome = r.name;  // the last record names it
        }
    }
    for (const timeclock::EmployeeMonth& m : timeclock::monthsWithPunches(pairing)) {
        // Someone who punched but has no employee record in the file gets an entry here, nameless
        // unless registered.
        FileEmployee& e = byKey[m.key];
        e.key = m.key;
        e.months.push_back(m);
        survey.months.emplace_back(m.year, m.month);
    }
    for (auto& [key, e] : byKey) {
        // The registered name wins over the file's. The entry is moved out below, so byKey is
        // spent after this loop.
        if (const Employee* r = findEmployee(registered, key, {})) {
            e.registered = true;
            e.employee = *r;
            e.nome = r->nome;
        }
        survey.employees.push_back(std::move(e));
    }
    // Several employees bring the same month, and std::unique drops only neighbours, so the sort
    // has to come first.
    std::sort(survey.months.begin(), survey.months.end());
    survey.months.erase(std::unique(survey.months.begin(), survey.months.end()),
                        survey.months.end());
    // Days of any pairing status count here, and the order of the days is not relied on.
    for (const timeclock::PunchedDay& d : pairing.days) {
        if (!survey.firstPunch || d.date < *survey.firstPunch) {
            survey.firstPunch = d.date;
        }
        if (!survey.lastPunch || d.date > *survey.lastPunch) {
            survey.lastPunch = d.date;
        }
    }
    return survey;
}

// Builds the FICHA values by running each day through one shared state: the day is calculated,
// saved into the state's arrays under state.dia, and the totals are summed once every day is in.
// Each day number must be from 1 to CardRow::kDays, since day - 1 is the index into the row.
calc::CardRow finalizedRow(const std::string& nome, const std::string& mes,
                           const std::vector<calc::StoredDay>& days) {
    // The calculation page's own steps: a card opened, each day calculated and saved, the card
    // finalized.
    calc::CalcState state;
    state.ResetCardTotals();
    calc::CardRow row;
    row.NOME = nome;
    row.MES = mes;
    for (const calc::StoredDay& day : days) {
        // Cleared for each day, so that no value of the day before is carried into this one.
        state.ResetDayValues();
        state.hmenor = calc::TimeValue();
        state.dia = static_cast<std::uint8_t>(day.day);
        // Whatever the calculation asks through the callback is answered true, with no operator
        // consulted.
        calc::CalculateDay(state, day.diaria, day.e1p, day.s1p, day.e2p, day.s2p,
                           [] { return true; });
        calc::saveDayIntoArrays(state);
        // Only the row's copy is wrapped into a day; the totals come from the state, saved before
        // this.
        row.H_EXTRA[static_cast<std::size_t>(day.day - 1)] = timeOfDay(state.hextra);
        row.H_NOTURNA[static_cast<std::size_t>(day.day - 1)] = timeOfDay(state.hnoturna);
    }
    calc::sumCardTotals(state);
    const calc::CardTotalTexts totals = calc::cardTotalTexts(state);
    row.T_EXTRA = totals.extra;
    row.T_HNOTURNA = totals.noturna;
    row.T_HDIURNA = totals.trab;
    row.H_MENOR = totals.menor;
    // Every day gets its number, also those without punches, whose hours stay unset.
    for (int d = 1; d <= calc::CardRow::kDays; ++d) {
        row.DIA[static_cast<std::size_t>(d - 1)] = d;
    }
    return row;
}

// Works out the cards without storing them. A month out of range or a name that
// employeeNameProblem rejects throws, and then no plan comes back, even for choices already worked
// through.
ImportPlan planImport(const timeclock::AfdFile& file, const timeclock::Pairing& pairing, int year,
                      int month, const std::vector<ImportChoice>& chosen) {
    if (month < 1 || month > 12) {
        throw std::invalid_argument("month must be 1 to 12");
    }
    ImportPlan plan;
    for (const timeclock::Problem& p : file.problems) {
        plan.notes.push_back({"", p.line, p.text});
    }
    if (file.problemsNotListed > 0) {
        plan.notes.push_back({"", 0,
                              "e mais " + std::to_string(file.problemsNotListed) +
                                  (file.problemsNotListed == 1 ? " problema" : " problemas") +
                                  " nas linhas do arquivo."});
    }
    const std::string mes(calc::monthName(month));
    const auto inMonth = [&](const timeclock::Date& d) {
        return yearOf(d) == year && monthOf(d) == month;
    };
    for (const ImportChoice& choice : chosen) {
        if (const std::string why = employeeNameProblem(choice.nome); !why.empty()) {
            throw std::invalid_argument(why);
        }
        const std::string nome(trimmedName(choice.nome));
        ImportedCard card;
        card.key = choice.key;
        card.days.year = year;
        card.days.cpfPis = choice.key;
        for (auto it = pairing.days.begin(); it != pairing.days.end(); ++it) {
            if (it->key != choice.key || !inMonth(it->date)) {
                continue;
            }
            // Every day of the employee in the month is shown, whatever its status, but only
            // paired days go into the card.
            plan.shownDays.push_back(*it);
            if (it->status == timeclock::DayStatus::Paired) {
                card.days.days.push_back(timeclock::storedDay(*it, choice.diaria));
            }
        }
        for (const timeclock::PairingNote& n : pairing.notes) {
            if (n.key == choice.key && inMonth(n.date)) {
                plan.notes.push_back({nome, n.line, n.text});
            }
        }
        // An employee without a complete day gets a note instead of a card; the days shown and the
        // pairing notes added above stay in the plan.
        if (card.days.days.empty()) {
            plan.notes.push_back({nome, 0,
                                  "nenhum dia completo em " + mes + " de " + std::to_string(year) +
                                      "; nenhum cartão."});
            continue;
        }
        card.row = finalizedRow(nome, mes, card.days.days);
        plan.cards.push_back(std::move(card));
    }
    return plan;
}

// Finds, for each planned card, the stored cards of the same month and person. A planned card may
// have several matches or none, and one stored card may match several planned ones.
std::vector<StoredMatch> storedCardsLike(Session& session, const std::string& alias,
                                         const std::vector<ImportedCard>& cards) {
    struct Kept {
        std::string nome, mes;
        std::optional<int> ano;
        std::string cpfPis;
    };
    // CARTAO is read whole into a map first, so that the FICHA loop looks each number up without a
    // query per card.
    std::unordered_map<std::int64_t, Kept> kept;
    {
        Query q("qryCartaoImportar", alias, "Select CONTROLE, NOME, MES, ANO, CPF_PIS from CARTAO",
                false, session);
        q.Open();
        for (q.First(); !q.Eof(); q.Next()) {
            kept[q.FieldAt(0).AsInteger()] = {q.FieldAt(1).AsString(), q.FieldAt(2).AsString(),
                                              q.FieldAt(3).AsIntegerOrNull(),
                                              q.FieldAt(4).AsString()};
        }
    }
    std::vector<StoredMatch> matches;
    Query q("qryFichaImportar", alias, "Select CONTROLE, NOME, MES from FICHA order by CONTROLE",
            false, session);
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
        const std::int64_t controle = q.FieldAt(0).AsInteger();
        const std::string nome = q.FieldAt(1).AsString();
        const std::string mes = q.FieldAt(2).AsString();
        // A month text that names no month cannot match a planned card.
        const std::optional<int> month = calc::monthOfName(mes);
        if (!month) {
            continue;
        }
        // What CARTAO keeps counts only while it is of this very row.
        const auto it = kept.find(controle);
        const Kept* k = it != kept.end() && it->second.nome == nome && it->second.mes == mes
                            ? &it->second
                            : nullptr;
        const std::optional<int> ano = k ? k->ano : std::nullopt;
        const std::string cpfPis = k ? k->cpfPis : std::string();
        for (std::size_t i = 0; i < cards.size(); ++i) {
            const ImportedCard& c = cards[i];
            // Months are compared as numbers, not as texts. The year rules a card out only when
            // both sides have one: a stored card of unknown year matches an import of 2023 and of
            // 2024 alike.
            if (calc::monthOfName(c.row.MES.value_or("")) != month ||
                (ano && c.days.year && *ano != *c.days.year)) {
                continue;
            }
            // A stored CPF or PIS decides alone: if it differs from the key, an equal name does
            // not make a match. Names are compared only when none is kept.
            const bool same =
                !cpfPis.empty() ? cpfPis == c.key : sameEmployeeName(nome, c.row.NOME.value_or(""));
            if (same) {
                matches.push_back({i, controle, nome, mes, ano});
            }
        }
    }
    // Being stable, the sort keeps the CONTROLE order within each card: matches (card 1, number
    // 10), (0, 12), (0, 15) become (0, 12), (0, 15), (1, 10).
    std::stable_sort(matches.begin(), matches.end(),
                     [](const StoredMatch& a, const StoredMatch& b) { return a.card < b.card; });
    return matches;
}

// Words the report as plain text: the cards stored, then the notes if there are any.
std::string reportText(const std::string& fileName, const std::vector<ImportNote>& notes,
                       const std::vector<std::string>& stored) {
    std::string text = "Importação de marcações do relógio\n";
    text += "Arquivo: " + fileName + "\n\n";
    text += stored.empty() ? "Nenhum cartão gravado.\n" : "Cartões gravados:\n";
    for (const std::string& s : stored) {
        text += "  " + s + "\n";
    }
    if (!notes.empty()) {
        text += "\nFicou de fora ou merece atenção:\n";
        // A full note reads "name: linha 12: text"; the name or the line is left out when the note
        // has none.
        for (const ImportNote& n : notes) {
            text += "  ";
            if (!n.nome.empty()) {
                text += n.nome + ": ";
            }
            if (n.line > 0) {
                text += "linha " + std::to_string(n.line) + ": ";
            }
            text += n.text + "\n";
        }
        text += "\nOs dias que ficaram de fora podem ser completados com \"Corrigir cartão...\".\n";
    }
    return text;
}

}  // namespace data
