#pragma once

#include <optional>
#include <string>
#include <vector>

struct pg_conn;

namespace testsupport {

// A plain libpq connection beside the engine: tests prepare rows, look at what the engine
// stored, or hold locks through it. Failures throw std::runtime_error with the server's text.
class RawServer {
  public:
    using Row = std::vector<std::optional<std::string>>;

    explicit RawServer(const std::string& conninfo);
    ~RawServer();
    RawServer(const RawServer&) = delete;
    RawServer& operator=(const RawServer&) = delete;

    // Runs statements; parameters are bound ($1, ...), which allows one statement only.
    void Exec(const std::string& sql, const Row& params = {});
    // The first column of the first row; nothing for null. Throws when there is no row.
    std::optional<std::string> Text(const std::string& sql, const Row& params = {});
    std::vector<Row> Rows(const std::string& sql, const Row& params = {});

    // A name or a value written into SQL text, quoted by libpq for this connection.
    std::string Identifier(const std::string& name) const;
    std::string Literal(const std::string& value) const;

    pg_conn* Handle() const { return conn_; }

  private:
    pg_conn* conn_ = nullptr;
};

}  // namespace testsupport
