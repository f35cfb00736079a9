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

// The libpq connection string of a settings text. Throws EngineError, naming `origin` and the
// line, for a line without "=", an unknown or repeated key, an empty value or a password.
std::string conninfoFromSettings(std::string_view text,
                                 std::string_view origin = kServerSettingsFileName);

// The connection string of <dataFolder>/servidor.conf, or nothing when the folder has none.
// Throws EngineError when the file cannot be read or is not valid (see conninfoFromSettings).
std::optional<std::string> readServerSettings(const std::filesystem::path& dataFolder);

// A value as libpq reads it inside a connection string: between single quotes, with backslashes
// and quotes escaped, so no value can add a setting of its own.
std::string conninfoQuoted(std::string_view value);

}  // namespace data::pg
