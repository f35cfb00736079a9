/*
 * Writes each card's daily times to CARTAO and CARTAO_DIA, beside its FICHA row, and reads stored
 * cards back together with them. Writing checks the days, removes what the two tables hold for the
 * number and inserts everything anew. Reading takes FICHA rows in number order, fetches what is
 * kept for that range of numbers, and joins the two in memory. Kept days are handed out only if
 * each could be read and they still agree with the FICHA row; otherwise the card comes back
 * without days. The TablesCardReader methods run these same reads inside InReadTransaction.
 */
#include "data/cards/CardDaysTables.h"

#include <algorithm>
#include <limits>
#include <map>
#include <unordered_map>

#include "calc/TimeOfDayText.h"
#include "calc/TimeText.h"
#include "data/EngineError.h"
#include "data/ValueConversions.h"
#include "data/sqlite/SqlText.h"

namespace data {

namespace {

// The texts written to ORIGEM. Reading tests for kClock alone, so null or any other text comes
// back as Typed.
constexpr const char* kTyped = "digitado";
constexpr const char* kClock = "relogio";

Value timeValue(calc::TimeValue t) {
    std::string text;
    calc::appendTimeOfDay(text, t);
    return text;
}

// Null stays distinct from empty text, which matters when names and months are compared later. An
// integer is written in decimal, so 12 reads as "12".
std::optional<std::string> textOf(const Value& v) {
    if (isNull(v)) {
        return std::nullopt;
    }
    if (const auto* s = std::get_if<std::string>(&v)) {
        return *s;
    }
    return std::to_string(std::get<std::int64_t>(v));
}

// A kept time: null reads 00:00, as an absent period; nothing for a value that is no time.
std::optional<calc::TimeValue> keptTime(const Value& v) {
    if (isNull(v)) {
        return calc::TimeValue();
    }
    // An integer here is no time: it gives nothing, and storedDayOf then refuses the whole day.
    const auto* s = std::get_if<std::string>(&v);
    return s ? calc::parseTimeTextWithSeconds(*s) : std::nullopt;
}

// Text is not converted: "12" gives nothing, just as null does.
std::optional<std::int64_t> integerOf(const Value& v) {
    if (const auto* i = std::get_if<std::int64_t>(&v)) {
        return *i;
    }
    return std::nullopt;
}

// Where each column is among a result's columns, by its lower-case name.
class ColumnIndex {
  public:
    // Names are lowered so that lookups do not depend on the case the engine reports. If two
    // columns share a name, emplace keeps the first.
    explicit ColumnIndex(const std::vector<std::string>& columns) {
        for (std::size_t i = 0; i < columns.size(); ++i) {
            index_.emplace(lowerAscii(columns[i]), static_cast<int>(i));
        }
    }
    // -1 when the result has no such column.
    int Of(const std::string& lowerName) const {
        const auto it = index_.find(lowerName);
        return it == index_.end() ? -1 : it->second;
    }

  private:
    std::unordered_map<std::string, int> index_;
};

// The columns of FICHA a card row holds, looked up once for a result.
struct CardColumns {
    explicit CardColumns(const ColumnIndex& c)
        : controle(c.Of("controle")),
          nome(c.Of("nome")),
          mes(c.Of("mes")),
          tNoturna(c.Of("t_hnoturna")),
          tExtra(c.Of("t_extra")),
          tDiurna(c.Of("t_hdiurna")),
          hMenor(c.Of("h_menor")) {
        // Column names count days from 1 and the arrays from 0, so "dia1" goes to dia[0]. A column
        // the result lacks is stored as -1, which at() reads as null.
        for (int k = 1; k <= calc::CardRow::kDays; ++k) {
            const std::string n = std::to_string(k);
            dia[k - 1] = c.Of("dia" + n);
            noturna[k - 1] = c.Of("h_noturna" + n);
            extra[k - 1] = c.Of("h_extra" + n);
        }
    }
    int controle, nome, mes, tNoturna, tExtra, tDiurna, hMenor;
    int dia[calc::CardRow::kDays], noturna[calc::CardRow::kDays], extra[calc::CardRow::kDays];
};

const Value& at(const Row& row, int column) {
    // Static because a reference to it is returned and must outlive the call.
    static const Value none;
    return column < 0 ? none : row[static_cast<std::size_t>(column)];
}

// A row of FICHA as the printout reads it; a value that is not of its column's kind fails as
// the card query's fields do.
calc::CardRow cardRowOf(const Row& row, const CardColumns& c) {
    calc::CardRow card;
    card.NOME = textOf(at(row, c.nome));
    card.MES = textOf(at(row, c.mes));
    // A null cell is skipped, leaving that day's field as CardRow constructs it. The name passed
    // to the converters counts from 1, so d = 0 is "DIA1".
    for (int d = 0; d < calc::CardRow::kDays; ++d) {
        const Value& dia = at(row, c.dia[d]);
        if (!isNull(dia)) {
            card.DIA[d] = integerFromValue("DIA" + std::to_string(d + 1), dia);
        }
        const Value& noturna = at(row, c.noturna[d]);
        if (!isNull(noturna)) {
            card.H_NOTURNA[d] = timeFromValue("H_NOTURNA" + std::to_string(d + 1), noturna);
        }
        const Value& extra = at(row, c.extra[d]);
        if (!isNull(extra)) {
            card.H_EXTRA[d] = timeFromValue("H_EXTRA" + std::to_string(d + 1), extra);
        }
    }
    card.T_HNOTURNA = textOf(at(row, c.tNoturna));
    card.T_EXTRA = textOf(at(row, c.tExtra));
    card.T_HDIURNA = textOf(at(row, c.tDiurna));
    card.H_MENOR = textOf(at(row, c.hMenor));
    return card;
}

// A row of CARTAO_DIA in the order of dayColumns(); nothing when a value is not of its kind
// (the card then counts as kept without its days).
std::optional<calc::StoredDay> storedDayOf(const Row& row) {
    // The fixed positions up to row[12] used below rely on this check.
    if (row.size() != dayColumns().size()) {
        return std::nullopt;
    }
    calc::StoredDay day;
    const auto dia = integerOf(row[1]);
    if (!dia) {
        return std::nullopt;
    }
    day.day = static_cast<int>(*dia);
    // The order must match dayColumns() from its third column on: i = 0 reads row[2], HDIARIA,
    // into diaria, and i = 8 reads row[10], HMENOR, into menor.
    calc::TimeValue* times[] = {&day.diaria, &day.e1p,     &day.s1p,   &day.e2p,  &day.s2p,
                                &day.trab,   &day.noturna, &day.extra, &day.menor};
    for (std::size_t i = 0; i < 9; ++i) {
        const auto t = keptTime(row[i + 2]);
        if (!t) {
            return std::nullopt;
        }
        *times[i] = *t;
    }
    const std::optional<std::string> origin = textOf(row[11]);
    day.origin = origin == kClock ? calc::DayOrigin::Clock : calc::DayOrigin::Typed;
    // A null NSR leaves the list empty, the counterpart of dayValues writing null for an empty
    // list. Text that cannot be parsed makes the whole day unreadable.
    if (const std::optional<std::string> nsr = textOf(row[12])) {
        auto nsrs = calc::nsrsOfText(*nsr);
        if (!nsrs) {
            return std::nullopt;
        }
        day.nsrs = std::move(*nsrs);
    }
    return day;
}

// What CARTAO and CARTAO_DIA keep of one number.
struct Kept {
    // The name and month as saved with the days, which readStoredCards compares with FICHA's to
    // tell whether the days still belong to that row.
    std::optional<std::string> nome, mes;
    calc::CardDays days;
    bool sound = true;  // every kept day could be read
};

// Built from dayColumns() so that positions in the result are the ones storedDayOf expects. The
// condition is spliced in as SQL, so it must be fixed text with placeholders for its values. The
// ordering delivers each card's days by ascending DIA.
std::string daysSelect(const char* where) {
    std::string sql = "SELECT ";
    const auto& columns = dayColumns();
    for (std::size_t i = 0; i < columns.size(); ++i) {
        sql += (i ? ", " : "") + columns[i];
    }
    return sql + " FROM CARTAO_DIA WHERE " + where + " ORDER BY CONTROLE, DIA";
}

// What the two tables keep for the numbers from `low` to `high`.
std::map<std::int64_t, Kept> keptBetween(TablesAccess& access, std::int64_t low,
                                         std::int64_t high) {
    std::map<std::int64_t, Kept> kept;
    const TablesAccess::Result cards = access.Select(
        "SELECT CONTROLE, NOME, MES, ANO, CPF_PIS FROM CARTAO WHERE CONTROLE BETWEEN $1 AND $2",
        {low, high});
    for (const Row& row : cards.rows) {
        const auto controle = integerOf(row[0]);
        if (!controle) {
            continue;
        }
        Kept& k = kept[*controle];
        k.nome = textOf(row[1]);
        k.mes = textOf(row[2]);
        if (const auto year = integerOf(row[3])) {
            k.days.year = static_cast<int>(*year);
        }
        // Null reads as empty, undoing the null that replaceCardDays writes for an empty cpfPis.
        k.days.cpfPis = textOf(row[4]).value_or("");
    }
    if (kept.empty()) {
        return kept;  // no card of the range has its days kept
    }
    static const std::string days = daysSelect("CONTROLE BETWEEN $1 AND $2");
    for (const Row& row : access.Select(days, {low, high}).rows) {
        const auto controle = integerOf(row[0]);
        const auto it = controle ? kept.find(*controle) : kept.end();
        if (it == kept.end()) {
            continue;  // days without their card-level row count for nothing
        }
        if (std::optional<calc::StoredDay> day = storedDayOf(row)) {
            it->second.days.days.push_back(std::move(*day));
        } else {
            // One unreadable day withholds all of the card's days, since the remaining ones would
            // pass for a complete set.
            it->second.sound = false;
        }
    }
    return kept;
}

}  // namespace

// This order is shared: daysSelect asks for the columns in it, dayValues fills rows in it and
// storedDayOf reads them by position. A change here must be made in those two as well.
const std::vector<std::string>& dayColumns() {
    static const std::vector<std::string> columns = {
        "CONTROLE", "DIA",      "HDIARIA", "E1P",    "S1P",    "E2P", "S2P",
        "HTRAB",    "HNOTURNA", "HEXTRA",  "HMENOR", "ORIGEM", "NSR"};
    return columns;
}

Row dayValues(std::int64_t controle, const calc::StoredDay& day) {
    Row row;
    row.reserve(dayColumns().size());
    row.emplace_back(controle);
    row.emplace_back(static_cast<std::int64_t>(day.day));
    // Same sequence as the columns HDIARIA to HMENOR; swapping two would store times under the
    // wrong column without any error.
    for (const calc::TimeValue t : {day.diaria, day.e1p, day.s1p, day.e2p, day.s2p, day.trab,
                                    day.noturna, day.extra, day.menor}) {
        row.push_back(timeValue(t));
    }
    row.emplace_back(std::string(day.origin == calc::DayOrigin::Clock ? kClock : kTyped));
    if (day.nsrs.empty()) {
        row.emplace_back();
    } else {
        row.emplace_back(calc::nsrText(day.nsrs));
    }
    return row;
}

void replaceCardDays(TablesAccess& access, std::int64_t controle,
                     const std::optional<std::string>& nome, const std::optional<std::string>& mes,
                     const calc::CardDays& days) {
    // Checked before the first statement, so refused days leave what is already kept untouched.
    if (const std::string problem = calc::cardDaysProblem(days); !problem.empty()) {
        throw EngineError("Os dias do cartão não podem ser gravados: " + problem + ".", 0,
                          EngineError::Cause::Worded);
    }
    // Only an absent value becomes null; empty text is stored as empty, so the later comparison
    // with FICHA can still tell them apart.
    const auto orNull = [](const std::optional<std::string>& s) { return s ? Value(*s) : Value(); };
    try {
        // Removing first lets a first save and a replacement take the same path. No transaction is
        // opened here, so whether the removal and the inserts stand or fall together rests with
        // the caller.
        removeCardDays(access, controle);
        access.Execute(
            "INSERT INTO CARTAO (CONTROLE, NOME, MES, ANO, CPF_PIS) VALUES ($1, $2, $3, $4, $5)",
            {controle, orNull(nome), orNull(mes),
             days.year ? Value(static_cast<std::int64_t>(*days.year)) : Value(),
             days.cpfPis.empty() ? Value() : Value(days.cpfPis)});
        access.InsertDays(controle, days.days);
    } catch (const EngineError& e) {
        // The rows of the number were all removed first: a key taken here is none of the
        // card's number, which another copy may have stored meanwhile.
        if (e.IsPrimaryKeyTaken()) {
            throw EngineError(std::string("Os dias do cartão não puderam ser gravados: ") +
                              e.what());
        }
        throw;
    }
}

// FICHA is not touched. A number with nothing kept matches no rows, which is what a first save
// through replaceCardDays relies on.
void removeCardDays(TablesAccess& access, std::int64_t controle) {
    access.Execute("DELETE FROM CARTAO_DIA WHERE CONTROLE = $1", {controle});
    access.Execute("DELETE FROM CARTAO WHERE CONTROLE = $1", {controle});
}

// With `only` given, `after` and `limit` are ignored. Otherwise this pages by number: with cards
// 1, 4 and 9 and a limit of 2, `after` 0 gives 1 and 4, and passing 4 next gives 9.
std::vector<StoredCard> readStoredCards(TablesAccess& access, std::int64_t after, int limit,
                                        std::optional<std::int64_t> only) {
    // Below every number a card can have, the first cards: no bound the column's type refuses.
    const bool fromTheFirst = after < std::numeric_limits<std::int32_t>::min();
    const TablesAccess::Result rows =
        only ? access.Select("SELECT * FROM FICHA WHERE CONTROLE = $1", {*only})
        : fromTheFirst
            ? access.Select("SELECT * FROM FICHA ORDER BY CONTROLE LIMIT $1",
                            {static_cast<std::int64_t>(limit)})
            : access.Select("SELECT * FROM FICHA WHERE CONTROLE > $1 ORDER BY CONTROLE LIMIT $2",
                            {after, static_cast<std::int64_t>(limit)});
    // SELECT * promises no column order, so positions are looked up by name, once for the whole
    // result.
    const CardColumns columns{ColumnIndex(rows.columns)};
    std::vector<StoredCard> cards;
    cards.reserve(rows.rows.size());
    for (const Row& row : rows.rows) {
        const auto controle = integerOf(at(row, columns.controle));
        if (!controle) {
            continue;  // a row without a number has nothing kept beside it
        }
        cards.push_back({*controle, cardRowOf(row, columns), std::nullopt});
    }
    // front() and back() below need at least one card.
    if (cards.empty()) {
        return cards;
    }
    // The rows are ordered by CONTROLE, so the first and last cards bound the batch, and one range
    // query per table serves all of it. For a single card both bounds are its number.
    std::map<std::int64_t, Kept> kept =
        keptBetween(access, cards.front().controle, cards.back().controle);
    for (StoredCard& card : cards) {
        const auto it = kept.find(card.controle);
        if (it == kept.end()) {
            continue;
        }
        Kept& k = it->second;
        // Two absent names are equal, but an absent one and an empty one are not. When any test
        // fails the card is still returned, with its days left unset.
        if (k.sound && k.nome == card.row.NOME && k.mes == card.row.MES &&
            calc::daysAgreeWithRow(k.days, card.row)) {
            card.days = std::move(k.days);
        }
    }
    return cards;
}

// The 0 and 1 are placeholders, ignored because a number is given. Nothing is returned both when
// the card does not exist and when its days are missing or no longer agree with its row.
std::optional<calc::CardDays> readCardDays(TablesAccess& access, std::int64_t controle) {
    std::vector<StoredCard> card = readStoredCards(access, 0, 1, controle);
    if (card.empty()) {
        return std::nullopt;
    }
    return std::move(card.front().days);
}

// Nothing is returned both for an empty table and for a null name.
std::optional<std::string> readCompanyName(TablesAccess& access) {
    const TablesAccess::Result info = access.Select("SELECT Nome_Empresa FROM Info LIMIT 1", {});
    if (info.rows.empty()) {
        return std::nullopt;
    }
    return textOf(info.rows.front().front());
}

// Rows with a null CONTROLE are counted too, although readStoredCards skips them, so the count can
// exceed the cards read.
std::int64_t countStoredCards(TablesAccess& access) {
    const TablesAccess::Result count = access.Select("SELECT COUNT(*) FROM FICHA", {});
    return count.rows.empty() ? 0 : integerOf(count.rows.front().front()).value_or(0);
}

std::optional<std::string> TablesCardReader::CompanyName() {
    std::optional<std::string> name;
    InReadTransaction([&](TablesAccess& t) { name = readCompanyName(t); });
    return name;
}

std::int64_t TablesCardReader::CountCards() {
    std::int64_t count = 0;
    InReadTransaction([&](TablesAccess& t) { count = countStoredCards(t); });
    return count;
}

// The FICHA query and those for the kept days share one InReadTransaction call, so that rows and
// days are read together rather than around another write.
std::vector<StoredCard> TablesCardReader::CardsAfter(std::int64_t after, int limit) {
    std::vector<StoredCard> cards;
    InReadTransaction([&](TablesAccess& t) { cards = readStoredCards(t, after, limit); });
    return cards;
}

// An empty result means there is no such card; a card whose days cannot be used is still returned,
// with its `days` unset.
std::optional<StoredCard> TablesCardReader::Card(std::int64_t controle) {
    std::vector<StoredCard> card;
    InReadTransaction([&](TablesAccess& t) { card = readStoredCards(t, 0, 1, controle); });
    return card.empty() ? std::nullopt : std::optional(std::move(card.front()));
}

}  // namespace data
