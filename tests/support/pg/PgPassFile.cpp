/*
 * Writes the password lines into a fresh private folder and points PGPASSFILE at them; the
 * destructor puts the environment back and removes the folder. Each object restores the value it
 * found, so objects whose lives overlap must end in reverse order of creation.
 */
#include "pg/PgPassFile.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

namespace testsupport {

PgPassFile::PgPassFile(const std::string& lines) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "dalvek-pgpass-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed for " + pattern);
    }
    folder_ = pattern;
    path_ = folder_ / "pgpass";
    {
        std::ofstream out(path_, std::ios::binary | std::ios::trunc);
        out << lines << "\n";
        if (!out) {
            throw std::runtime_error("cannot write " + path_.string());
        }
    }
    std::filesystem::permissions(
        path_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // Copied before setenv, which may invalidate the pointer getenv returned.
    if (const char* previous = std::getenv("PGPASSFILE")) {
        saved_ = previous;
    }
    setenv("PGPASSFILE", path_.c_str(), 1);
}

PgPassFile::~PgPassFile() {
    // An empty saved_ means the variable was not set at all, which differs from being set to empty
    // text.
    if (saved_) {
        setenv("PGPASSFILE", saved_->c_str(), 1);
    } else {
        unsetenv("PGPASSFILE");
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

}  // namespace testsupport
