#pragma once

#include <filesystem>

#include "data/Query.h"
#include "data/Session.h"

namespace data {

// The alias through which the program reaches its tables.
inline constexpr const char* kAliasHoras = "Horas";

// What every start does with the alias "Horas", in this order: disconnect the session, read
// its alias configuration, delete "Horas" from it (a missing alias is no error), add it as a
// standard alias of the folder "Dados/" inside programFolder with the driver "PARADOX", save
// the configuration and reconnect. Throws the first step's failure (EngineError, with its own
// text); the steps after it are not done, so a damaged or unwritable configuration is left as
// it is.
void registerHoras(Session& session, const std::filesystem::path& programFolder);

// The program's fixed set of named queries over FICHA and Info, all on the alias "Horas", each
// with its text and properties. The main window owns one set for its whole life; every query
// starts closed.
struct StandardQueries {
    explicit StandardQueries(Session& session);

    Query qryFicha;     // every card row, ascending CONTROLE; live: a new card is inserted here
    Query qryFicha2;    // the same rows, read-only: the card list and the printout
    Query qryInfo;      // the company record; live
    Query qryControle;  // one row, one integer column "MAX OF Controle", null on an empty table
    Query qryZerar;     // deletes every card row (ExecSQL)
    Query qryExcluir;   // deletes the card whose CONTROLE is the parameter "controle" (ExecSQL)
    // Whether there are stored cards to put in a file: every card row, ascending CONTROLE,
    // read afresh each time and apart from the card list; read-only. (The files themselves are
    // read through a session of their own, off the window's thread.)
    Query qryArquivo;
};

}  // namespace data
