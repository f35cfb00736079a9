#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace testsupport {

// A password file of the test's own (mode 0600, as libpq wants it) in a temporary folder, named
// by PGPASSFILE for the object's life, for this process and the programs it starts. Lines are
// libpq's "host:port:database:user:password".
class PgPassFile {
  public:
    explicit PgPassFile(const std::string& lines);
    ~PgPassFile();
    PgPassFile(const PgPassFile&) = delete;
    PgPassFile& operator=(const PgPassFile&) = delete;

    const std::filesystem::path& Path() const { return path_; }

  private:
    std::filesystem::path folder_;
    std::filesystem::path path_;
    std::optional<std::string> saved_;
};

}  // namespace testsupport
