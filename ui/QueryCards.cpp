/*
 * Turns rows of FICHA into calc::CardRow values, from an open query or from a stream of rows. Both
 * readers find their columns' places in the constructor and afterwards read by place, so building
 * a card costs no search by name. QueryCards reads whatever row its query stands on, while
 * StreamedCards keeps a pointer to the stream's row and needs a Next() before the first card. Null
 * fields stay empty optionals throughout, so a missing value can be told from a zero or an empty
 * text.
 */
#include "ui/QueryCards.h"

#include "data/ValueConversions.h"

QueryCards::QueryCards(data::Query& query) : query_(query) {
    // The places kept here are used for every later row, so the query must keep the same columns
    // for as long as this object reads from it.
    controle_ = query_.FieldIndex("CONTROLE");
    nome_ = query_.FieldIndex("NOME");
    mes_ = query_.FieldIndex("MES");
    totals_[0] = query_.FieldIndex("T_HNOTURNA");
    totals_[1] = query_.FieldIndex("T_EXTRA");
    totals_[2] = query_.FieldIndex("T_HDIURNA");
    totals_[3] = query_.FieldIndex("H_MENOR");
    // Column names count days from 1 and the arrays from 0: with k = 31, DIA31 goes to dia_[30].
    // Current() relies on the same shift.
    for (int k = 1; k <= calc::CardRow::kDays; ++k) {
        const std::string n = std::to_string(k);
        dia_[k - 1] = query_.FieldIndex("DIA" + n);
        noturna_[k - 1] = query_.FieldIndex("H_NOTURNA" + n);
        extra_[k - 1] = query_.FieldIndex("H_EXTRA" + n);
    }
}

// Each value is looked up once: the printout reads every day of every card.
calc::CardRow QueryCards::Current() {
    // Builds a new row each time from the query's present position and moves nothing, so the
    // caller decides when to go on with Next().
    calc::CardRow row;
    row.NOME = text(nome_);
    row.MES = text(mes_);
    for (int d = 0; d < calc::CardRow::kDays; ++d) {
        row.DIA[d] = query_.FieldAt(dia_[d]).AsIntegerOrNull();
        row.H_NOTURNA[d] = query_.FieldAt(noturna_[d]).AsTimeOrNull();
        row.H_EXTRA[d] = query_.FieldAt(extra_[d]).AsTimeOrNull();
    }
    // The order of totals_ is set in the constructor: 0 is T_HNOTURNA, 1 T_EXTRA, 2 T_HDIURNA and
    // 3 H_MENOR. Change both places together.
    row.T_HNOTURNA = text(totals_[0]);
    row.T_EXTRA = text(totals_[1]);
    row.T_HDIURNA = text(totals_[2]);
    row.H_MENOR = text(totals_[3]);
    return row;
}

std::optional<int> QueryCards::Controle() {
    return query_.FieldAt(controle_).AsIntegerOrNull();
}

std::optional<std::string> QueryCards::text(int index) {
    return query_.FieldAt(index).AsStringOrNull();
}

// Goes through one prefix at a time, so all the DIA columns come before the first H_NOTURNA.
// CONTROLE is not among them: over a stream of just these columns, StreamedCards::Controle() gives
// nothing.
std::string printedCardColumns() {
    std::string columns = "NOME, MES";
    for (const char* prefix : {"DIA", "H_NOTURNA", "H_EXTRA"}) {
        for (int d = 1; d <= calc::CardRow::kDays; ++d) {
            columns += std::string(", ") + prefix + std::to_string(d);
        }
    }
    return columns + ", T_HNOTURNA, T_EXTRA, T_HDIURNA, H_MENOR";
}

namespace {

// The position of a column in the stream's rows, -1 when it holds none (the index is by
// lower-case name).
int columnOf(const data::FieldSet& fields, std::string name) {
    // Folds only the ASCII letters A to Z, whatever the locale: "H_EXTRA12" is looked up as
    // "h_extra12".
    for (char& c : name) {
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    const auto it = fields.byName.find(name);
    return it == fields.byName.end() ? -1 : it->second;
}

}  // namespace

StreamedCards::StreamedCards(data::RowStream& rows) : rows_(rows) {
    const data::FieldSet& fields = *rows_.Fields();
    controle_ = columnOf(fields, "CONTROLE");
    nome_ = columnOf(fields, "NOME");
    mes_ = columnOf(fields, "MES");
    totals_[0] = columnOf(fields, "T_HNOTURNA");
    totals_[1] = columnOf(fields, "T_EXTRA");
    totals_[2] = columnOf(fields, "T_HDIURNA");
    totals_[3] = columnOf(fields, "H_MENOR");
    for (int k = 1; k <= calc::CardRow::kDays; ++k) {
        const std::string n = std::to_string(k);
        // One pass serves the three kinds of day column, each prefix paired with the list it
        // fills.
        for (auto [prefix, days] : {std::pair("DIA", &dia_), std::pair("H_NOTURNA", &noturna_),
                                    std::pair("H_EXTRA", &extra_)}) {
            // A day whose column is missing gets no entry, so Current() loops over just the
            // columns there are and leaves the other days empty. The pair holds the zero-based day
            // first, then the column.
            if (const int column = columnOf(fields, prefix + n); column >= 0) {
                days->emplace_back(k - 1, column);
            }
        }
    }
}

bool StreamedCards::Next() {
    // The stream keeps the row and only its address is held here, so Current() and Controle()
    // speak of the row from the latest call. After the last row the pointer is null and each field
    // reads as empty.
    row_ = rows_.Next();
    return row_ != nullptr;
}

calc::CardRow StreamedCards::Current() const {
    calc::CardRow row;
    row.NOME = text(nome_);
    row.MES = text(mes_);
    for (const auto& [day, column] : dia_) {
        row.DIA[day] = integer(column);
    }
    for (const auto& [day, column] : noturna_) {
        row.H_NOTURNA[day] = time(column);
    }
    for (const auto& [day, column] : extra_) {
        row.H_EXTRA[day] = time(column);
    }
    row.T_HNOTURNA = text(totals_[0]);
    row.T_EXTRA = text(totals_[1]);
    row.T_HDIURNA = text(totals_[2]);
    row.H_MENOR = text(totals_[3]);
    return row;
}

std::optional<int> StreamedCards::Controle() const {
    return integer(controle_);
}

// The one gate to the row for the typed readers below: an absent column (-1), no current row and a
// stored null all come out as nullptr. Past it the index is known not to be negative, which makes
// their use of it in defs valid.
const data::Value* StreamedCards::value(int index) const {
    if (index < 0 || row_ == nullptr) {
        return nullptr;
    }
    const data::Value& v = (*row_)[static_cast<std::size_t>(index)];
    return data::isNull(v) ? nullptr : &v;
}

std::optional<std::string> StreamedCards::text(int index) const {
    const data::Value* v = value(index);
    // The text conversion depends on the column's kind, whereas the integer and time conversions
    // below are given the column's name.
    return v ? std::optional(data::textFromValue(
                   rows_.Fields()->defs[static_cast<std::size_t>(index)].kind, *v))
             : std::nullopt;
}

std::optional<int> StreamedCards::integer(int index) const {
    const data::Value* v = value(index);
    return v ? std::optional<int>(data::integerFromValue(
                   rows_.Fields()->defs[static_cast<std::size_t>(index)].name, *v))
             : std::nullopt;
}

std::optional<calc::TimeValue> StreamedCards::time(int index) const {
    const data::Value* v = value(index);
    return v ? std::optional(data::timeFromValue(
                   rows_.Fields()->defs[static_cast<std::size_t>(index)].name, *v))
             : std::nullopt;
}
