/*
 * Turns whole cards into numbered-parameter statements for FICHA, CARTAO and CARTAO_DIA, which an
 * engine's CardTablesWriter runs. For an import, writeImportedCards settles each card's number,
 * clears what stands under it in the two side tables and calls writeCard, which inserts the FICHA
 * row, then the CARTAO row, then the days. Values are matched to columns by position alone, so the
 * pushes into Params must keep the column order of the SQL text. No transaction is opened here: a
 * statement that throws leaves the earlier ones for the caller to undo.
 */
#include "data/cards/ImportedCardWrites.h"

#include <algorithm>
#include <functional>

#include "calc/TimeText.h"

namespace data {

namespace {

Value timeValue(const std::optional<calc::TimeValue>& t) {
    return t ? Value(calc::formatHHMMSS(*t)) : Value();
}
Value timeValue(calc::TimeValue t) {
    return Value(calc::formatHHMMSS(t));
}
Value textValue(const std::optional<std::string>& s) {
    return s ? Value(*s) : Value();
}

// "$1, $2, ..., $n".
std::string slots(int n) {
    std::string text;
    for (int i = 1; i <= n; ++i) {
        text += (i > 1 ? ", $" : "$") + std::to_string(i);
    }
    return text;
}

const std::string& fichaInsert() {
    // Built once, on the first call. The columns run through the whole DIA group, then H_NOTURNA,
    // then H_EXTRA, the order in which writeCard pushes them. The slot count spells out 31 where
    // the names use kDays, so the two must agree: 3 + 93 + 4 = 100 parameters.
    static const std::string sql = [] {
        std::string names = "CONTROLE, NOME, MES";
        for (const char* prefix : {"DIA", "H_NOTURNA", "H_EXTRA"}) {
            for (int d = 1; d <= calc::CardRow::kDays; ++d) {
                names += std::string(", ") + prefix + std::to_string(d);
            }
        }
        names += ", T_HNOTURNA, T_EXTRA, T_HDIURNA, H_MENOR";
        return "INSERT INTO FICHA (" + names + ") VALUES (" + slots(3 + 3 * 31 + 4) + ")";
    }();
    return sql;
}

const std::string kCartaoInsert =
    "INSERT INTO CARTAO (CONTROLE, NOME, MES, ANO, CPF_PIS) VALUES (" + slots(5) + ")";

// The days of a card in one statement, one row each: a statement is a round trip to a server.
const std::string& dayInsert(std::size_t days) {
    // The index is the number of rows, so entry 0 stays empty; InsertDays returns before asking
    // for it.
    static const std::vector<std::string> sql = [] {
        std::vector<std::string> all(calc::CardRow::kDays + 1);
        for (int n = 1; n <= calc::CardRow::kDays; ++n) {
            std::string text =
                "INSERT INTO CARTAO_DIA (CONTROLE, DIA, HDIARIA, E1P, S1P, E2P, S2P, HTRAB, "
                "HNOTURNA, HEXTRA, HMENOR, ORIGEM, NSR) VALUES ";
            for (int row = 0; row < n; ++row) {
                text += row > 0 ? ", (" : "(";
                for (int i = 1; i <= 13; ++i) {
                    // Numbers run on across the rows: the first takes $1 to $13, the second $14 to
                    // $26.
                    text += (i > 1 ? ", $" : "$") + std::to_string(row * 13 + i);
                }
                text += ")";
            }
            all[static_cast<std::size_t>(n)] = text;
        }
        return all;
    }();
    // More days than kDays throws std::out_of_range here, before anything is sent.
    return sql.at(days);
}

// The parameters of one statement, added one by one (a list of them written at once costs
// GCC a false warning about the variant's text).
class Params {
  public:
    Params& operator<<(Value v) {
        values_.push_back(std::move(v));
        return *this;
    }
    // A reference into this object: a temporary Params written inside a call's arguments lives
    // until that call returns, which is long enough for Execute.
    const std::vector<Value>& values() const { return values_; }

  private:
    std::vector<Value> values_;
};

Value number(std::int64_t n) {
    return Value(n);
}

}  // namespace

std::string nsrText(const std::vector<std::int64_t>& nsrs) {
    std::string text;
    for (const std::int64_t n : nsrs) {
        text += (text.empty() ? "" : ",") + std::to_string(n);
    }
    return text;
}

// The days of a card in one statement, one row each: a statement is a round trip to a server.
void CardTablesWriter::InsertDays(std::int64_t controle, const std::vector<calc::StoredDay>& days) {
    // An INSERT needs at least one row, so a card without days simply gets none in CARTAO_DIA.
    if (days.empty()) {
        return;
    }
    Params rows;
    for (const calc::StoredDay& d : days) {
        const bool clock = d.origin == calc::DayOrigin::Clock;
        // Each day must push exactly 13 values; one more or less would shift every later row. NSRs
        // are kept only for a clock day that has some, and the column is null otherwise, not an
        // empty text.
        rows << number(controle) << number(d.day) << timeValue(d.diaria) << timeValue(d.e1p)
             << timeValue(d.s1p) << timeValue(d.e2p) << timeValue(d.s2p) << timeValue(d.trab)
             << timeValue(d.noturna) << timeValue(d.extra) << timeValue(d.menor)
             << Value(std::string(clock ? "relogio" : "digitado"))
             << (clock && !d.nsrs.empty() ? Value(nsrText(d.nsrs)) : Value());
    }
    Execute(dayInsert(days.size()), rows.values());
}

void writeCard(CardTablesWriter& writer, std::int64_t controle, const calc::CardRow& card,
               const calc::CardDays& days) {
    Params row;
    row << number(controle) << textValue(card.NOME) << textValue(card.MES);
    // A day without a value still pushes a null, which keeps the following groups in their
    // columns.
    for (const auto& dia : card.DIA) {
        row << (dia ? number(*dia) : Value());
    }
    for (const auto& t : card.H_NOTURNA) {
        row << timeValue(t);
    }
    for (const auto& t : card.H_EXTRA) {
        row << timeValue(t);
    }
    row << textValue(card.T_HNOTURNA) << textValue(card.T_EXTRA) << textValue(card.T_HDIURNA)
        << textValue(card.H_MENOR);
    writer.Execute(fichaInsert(), row.values());

    Params level;
    // An unknown year and an empty CPF or PIS are stored as null.
    level << number(controle) << textValue(card.NOME) << textValue(card.MES)
          << (days.year ? number(*days.year) : Value())
          << (days.cpfPis.empty() ? Value() : Value(days.cpfPis));
    writer.Execute(kCartaoInsert, level.values());
    writer.InsertDays(controle, days.days);
}

std::vector<std::int64_t> writeImportedCards(
    CardTablesWriter& writer, const std::vector<ImportedCard>& cards,
    const std::function<void(std::size_t)>& afterEachCard) {
    std::vector<std::int64_t> numbers;
    std::int64_t next = writer.HighestCard();
    // What earlier cards of the new numbers left beside FICHA, for all of them at once.
    const auto fresh = static_cast<std::int64_t>(std::count_if(
        cards.begin(), cards.end(), [](const ImportedCard& c) { return !c.replaces; }));
    // Clears the whole range the new cards will take: with 41 as the highest number and three new
    // cards, numbers 42 to 44.
    if (fresh > 0) {
        for (const char* table : {"CARTAO_DIA", "CARTAO"}) {
            writer.Execute(
                std::string("DELETE FROM ") + table + " WHERE CONTROLE > $1 AND CONTROLE <= $2",
                (Params() << number(next) << number(next + fresh)).values());
        }
    }
    for (std::size_t i = 0; i < cards.size(); ++i) {
        const ImportedCard& card = cards[i];
        // Only a new card advances the counter. After 41, a new card, one replacing 7 and another
        // new one get 42, 7 and 43.
        const std::int64_t controle = card.replaces ? *card.replaces : ++next;
        // The FICHA row is not deleted here; the insert in writeCard relies on the caller having
        // moved it away.
        if (card.replaces) {
            writer.Execute("DELETE FROM CARTAO_DIA WHERE CONTROLE = $1",
                           (Params() << controle).values());
            writer.Execute("DELETE FROM CARTAO WHERE CONTROLE = $1",
                           (Params() << controle).values());
        }
        writeCard(writer, controle, card.row, card.days);
        numbers.push_back(controle);
        // An empty function must not be called, as it would throw std::bad_function_call. The
        // index passed is the card's place in the list, not its number.
        if (afterEachCard) {
            afterEachCard(i);
        }
    }
    return numbers;
}

}  // namespace data
