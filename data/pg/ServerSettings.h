#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace data::pg {

// The file of a data folder that points the program at an office's PostgreSQL server instead
// of the folder's own SQLite file. Its form, one setting a line:
//
//   # comment lines start with "#"; blank lines are skipped
//   host = servidor-do-escritorio
//   port = 5432
//   dbname = dalvek
//   user = escritorio
//   sslmode = prefer
//
// Every key is a libpq connection keyword (host, hostaddr, port, dbname, user, passfile, sslmode,
// sslrootcert, connect_timeout, service, ...). A value runs to the end of its line, blanks
// around it dropped; it may be written between double or single quotes. The password is refused:
// it belongs in ~/.pgpass (or the file PGPASSFILE names) of the user who runs the program.
inline constexpr const char* kServerSettingsFileName = "servidor.conf";

// The libpq connection string of a settings text. Throws EngineError (worded for the operator:
// its first line begins with `origin` and the line's number, then says what is wrong) for a line
// without "=", a key that is no libpq keyword or is repeated, an empty value or a password.
std::string conninfoFromSettings(std::string_view text,
                                 std::string_view origin = kServerSettingsFileName);

// The connection string of <dataFolder>/servidor.conf, or nothing when nothing has that name.
// Anything else there that cannot be read as the settings file (a folder, a pipe, a link that
// leads nowhere, a file the user may not read, an invalid one, see conninfoFromSettings, or one
// with no setting at all, which would leave libpq to its defaults) throws
// EngineError, worded for the operator, whose first line names the file and its problem: the
// program must then reach neither a server nor the folder's own database file.
std::optional<std::string> readServerSettings(const std::filesystem::path& dataFolder);

// A value as libpq reads it inside a connection string: between single quotes, with backslashes
// and quotes escaped, so no value can add a setting of its own.
std::string conninfoQuoted(std::string_view value);

}  // namespace data::pg
