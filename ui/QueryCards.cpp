#include "ui/QueryCards.h"

QueryCards::QueryCards(data::Query& query) : query_(query) {
    controle_ = query_.FieldIndex("CONTROLE");
    nome_ = query_.FieldIndex("NOME");
    mes_ = query_.FieldIndex("MES");
    totals_[0] = query_.FieldIndex("T_HNOTURNA");
    totals_[1] = query_.FieldIndex("T_EXTRA");
    totals_[2] = query_.FieldIndex("T_HDIURNA");
    totals_[3] = query_.FieldIndex("H_MENOR");
    for (int k = 1; k <= calc::CardRow::kDays; ++k) {
        const std::string n = std::to_string(k);
        dia_[k - 1] = query_.FieldIndex("DIA" + n);
        noturna_[k - 1] = query_.FieldIndex("H_NOTURNA" + n);
        extra_[k - 1] = query_.FieldIndex("H_EXTRA" + n);
    }
}

// Each value is looked up once: the printout reads every day of every card.
calc::CardRow QueryCards::Current() {
    calc::CardRow row;
    row.NOME = text(nome_);
    row.MES = text(mes_);
    for (int d = 0; d < calc::CardRow::kDays; ++d) {
        row.DIA[d] = query_.FieldAt(dia_[d]).AsIntegerOrNull();
        row.H_NOTURNA[d] = query_.FieldAt(noturna_[d]).AsTimeOrNull();
        row.H_EXTRA[d] = query_.FieldAt(extra_[d]).AsTimeOrNull();
    }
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
