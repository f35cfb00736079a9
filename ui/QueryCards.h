#pragma once

#include <optional>
#include <string>

#include "data/Query.h"
#include "calc/CardRow.h"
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
