/*
 * Points the alias "Horas" at the program's data folder and builds the fixed queries that run on
 * it.
 */
#include "data/StandardQueries.h"

#include "data/Alias.h"

namespace data {

void registerHoras(Session& session, const std::filesystem::path& programFolder) {
    session.Close();
    AliasConfig config(session.AliasFile());
    config.Load();
    config.DeleteAlias(kAliasHoras);
    std::string path = programFolder.string();
    // Adds the slash only when it is missing: "/opt/app" and "/opt/app/" both give
    // "/opt/app/Dados/".
    if (path.empty() || path.back() != '/') {
        path += '/';
    }
    config.AddStandardAlias(kAliasHoras, path + "Dados/", "PARADOX");
    config.Save();
    // Open reads the configuration from disk, so it must follow Save for the queries to reach the
    // new folder.
    session.Open();
}

StandardQueries::StandardQueries(Session& session)
    : qryFicha("qryFicha", kAliasHoras, "Select * from FICHA\norder by Controle", true, session),
      qryFicha2("qryFicha2", kAliasHoras, "Select * from Ficha\norder by Controle", false, session),
      qryInfo("qryInfo", kAliasHoras, "Select * from Info", true, session),
      qryControle("qryControle", kAliasHoras, "Select Max(Controle) from Ficha", false, session),
      qryZerar("qryZerar", kAliasHoras, "Delete from Ficha", false, session),
      qryExcluir("qryExcluir", kAliasHoras, "delete from Ficha\nwhere CONTROLE =:controle", false,
                 session),
      qryArquivo("qryArquivo", kAliasHoras, "Select * from Ficha\norder by Controle", false,
                 session) {
    // The name must match ":controle" in the text above, since the parameter's value is looked up
    // by it.
    qryExcluir.DefineParam("controle", FieldKind::Integer);
}

}  // namespace data
