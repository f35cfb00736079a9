#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "calc/CardRow.h"
#include "data/Query.h"
#include "data/RowStream.h"
#include "print/PrintCards.h"

// An open query over FICHA read card by card in its order, as the printout and the files take
// the cards. Throws what the query throws (EngineError) when a row cannot be read.
class QueryCards final : public print::CardSource {
public:
    // The query must be open: its columns are looked up once, here.
    explicit QueryCards(data::Query& query);

    bool AtEnd() override { return query_.Eof(); }
    void Next() override { query_.Next(); }
    calc::CardRow Current() override;
    // The current card's number; nothing when it has none.
    std::optional<int> Controle();

private:
    std::optional<std::string> text(int index);

    data::Query& query_;
    int controle_, nome_, mes_;
    int totals_[4];
    int dia_[calc::CardRow::kDays], noturna_[calc::CardRow::kDays],
        extra_[calc::CardRow::kDays];
};

// "NOME, MES, DIA1, ..., DIA31, H_NOTURNA1, ..., H_NOTURNA31, H_EXTRA1, ..., H_EXTRA31,
// T_HNOTURNA, T_EXTRA, T_HDIURNA, H_MENOR": the columns of FICHA a printed card shows, for a
// statement that reads only those.
std::string printedCardColumns();

// The cards of a stream of FICHA's rows (the columns it names, in its order) read one after the
// other, as the files take them: a column the stream does not hold reads as null. Throws what
// the stream throws (EngineError), and EngineError for a value that does not read as its
// column's kind.
class StreamedCards {
  public:
    explicit StreamedCards(data::RowStream& rows);

    // To the next card, false after the last.
    bool Next();
    calc::CardRow Current() const;
    // The current card's number; nothing when it has none.
    std::optional<int> Controle() const;

  private:
    const data::Value* value(int index) const;
    std::optional<std::string> text(int index) const;
    std::optional<int> integer(int index) const;
    std::optional<calc::TimeValue> time(int index) const;

    // The day columns the stream holds: the day (0 to 30) and the column's place.
    using DayColumns = std::vector<std::pair<int, int>>;

    data::RowStream& rows_;
    const data::Row* row_ = nullptr;
    int controle_, nome_, mes_;
    int totals_[4];
    DayColumns dia_, noturna_, extra_;
};

// The cards of a stream handed to a printout (print::CardSource). The first card is read at
// once, so the stream's read of the cards begins here, and the printout knows whether there
// is a card before it opens its destination. Throws what StreamedCards throws.
class StreamedCardSource final : public print::CardSource {
  public:
    explicit StreamedCardSource(data::RowStream& rows) : cards_(rows) { atEnd_ = !cards_.Next(); }

    bool AtEnd() override { return atEnd_; }
    calc::CardRow Current() override { return cards_.Current(); }
    void Next() override {
        ++position_;
        atEnd_ = !cards_.Next();
    }
    // The place (from 0) in the stream's order of the card the source stands on: the current
    // card's, or that of the card that could not be read; past the last card, the number of
    // cards.
    std::uint64_t Position() const { return position_; }

  private:
    StreamedCards cards_;
    bool atEnd_ = true;
    std::uint64_t position_ = 0;
};
