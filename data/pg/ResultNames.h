#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace data::pg {

// The server folds the unquoted names of the program's tables and queries to lower case, so a
// result comes back with "nome", "nome_empresa", or "max" for Max(Controle). The program knows
// its fields by the names the tables are written with and by the engine's names for aggregates;
// this gives each result column that name:
//
// - a column of FICHA or Info takes its spelling in the schema ("NOME", "Nome_Empresa");
// - the i-th item of the select list, when it is "FUNC(arg)" and the server named it after the
//   function, takes the engine's aggregate name ("MAX OF Controle");
// - any other column keeps the server's name.
//
// Never throws for any text; a select list it cannot read leaves the aggregates unnamed.
std::vector<std::string> programColumnNames(std::string_view sql,
                                            const std::vector<std::string>& serverNames);

// The column names of FICHA and Info as the schema writes them, in order, tables one after the
// other.
const std::vector<std::string>& schemaColumnNames();

}  // namespace data::pg
