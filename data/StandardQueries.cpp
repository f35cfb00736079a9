#include "data/StandardQueries.h"

namespace data {

StandardQueries::StandardQueries()
    : qryFicha("qryFicha", kAliasHoras, "Select * from FICHA\norder by Controle", true),
      qryFicha2("qryFicha2", kAliasHoras, "Select * from Ficha\norder by Controle"),
      qryInfo("qryInfo", kAliasHoras, "Select * from Info", true),
      qryControle("qryControle", kAliasHoras, "Select Max(Controle) from Ficha"),
      qryZerar("qryZerar", kAliasHoras, "Delete from Ficha"),
      qryExcluir("qryExcluir", kAliasHoras, "delete from Ficha\nwhere CONTROLE =:controle") {
    qryExcluir.DefineParam("controle", FieldKind::Integer);
}

}  // namespace data
