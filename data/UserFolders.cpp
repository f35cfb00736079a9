/*
 * Picks a per-user folder from an environment variable or, failing that, under the home directory;
 * a relative value is ignored, so the working directory never decides the result.
 */
#include "data/UserFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace data {

std::filesystem::path userFolder(const char* variable, const std::filesystem::path& underHome) {
    const char* set = std::getenv(variable);
    if (set && *set && std::filesystem::path(set).is_absolute()) {
        return set;
    }
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        const passwd* pw = ::getpwuid(::getuid());
        home = pw ? pw->pw_dir : "/";
    }
    return std::filesystem::path(home) / underHome;
}

}  // namespace data
