#pragma once

#include "data/Query.h"

namespace data {

// The alias through which the program reaches its tables.
inline constexpr const char* kAliasHoras = "Horas";

// The program's fixed set of named queries over FICHA and Info, all on the alias "Horas", each
// with its text and properties. The main window owns one set for its whole life; every query
// starts closed.
struct StandardQueries {
    StandardQueries();

    Query qryFicha;     // every card row, ascending CONTROLE; live: a new card is inserted here
    Query qryFicha2;    // the same rows, read-only: the card list and the printout
    Query qryInfo;      // the company record; live
    Query qryControle;  // one row, one integer column "MAX OF Controle", null on an empty table
    Query qryZerar;     // deletes every card row (ExecSQL)
    Query qryExcluir;   // deletes the card whose CONTROLE is the parameter "controle" (ExecSQL)
};

}  // namespace data
