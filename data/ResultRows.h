#pragma once

#include <memory>
#include <string>
#include <vector>

#include "data/Database.h"
#include "data/Rows.h"

namespace data {

class Connection;

// The rows of any query that is not the plain form of one table (an aggregate, a join, chosen
// columns): its whole result, read when it opens. Read-only. Either engine's.
class ResultRows final : public Rows {
  public:
    // Reads the whole result. Throws EngineError with SQLite's text, for a statement that
    // returns no rows or changes the tables, and for a parameter that was not declared.
    static std::unique_ptr<ResultRows> Open(Connection& c, const QueryText& query);
    // The rows of a result an engine has read whole, with its fields; `name` is the query's,
    // for the failure texts. Never throws beyond allocation.
    static std::unique_ptr<ResultRows> Of(std::shared_ptr<const FieldSet> fields,
                                          std::vector<Row> rows, std::string name);

    const std::shared_ptr<const FieldSet>& Fields() const override { return fields_; }
    int Count() const override { return static_cast<int>(rows_.size()); }
    const Row& At(int position) override { return rows_[static_cast<std::size_t>(position)]; }
    // Throw EngineError: the rows of a result are never written.
    void Insert(int position, const Row& values, const AlongsideWrites& alongside) override;
    void Update(int position, const Row& values, const std::vector<bool>& changed,
                const Row& read) override;
    void Release() noexcept override { rows_.clear(); }

  private:
    ResultRows(std::shared_ptr<const FieldSet> fields, std::vector<Row> rows, std::string name)
        : fields_(std::move(fields)), rows_(std::move(rows)), name_(std::move(name)) {}

    std::shared_ptr<const FieldSet> fields_;
    std::vector<Row> rows_;
    std::string name_;
};

}  // namespace data
