#include "data/ResultRows.h"

#include "data/sqlite/Connection.h"
#include "data/EngineError.h"
#include "data/sqlite/SqlText.h"
#include "data/sqlite/SqliteDatabase.h"
#include "data/sqlite/Statement.h"

namespace data {

namespace {

// The kind of a computed column: an aggregate of a column takes that column's kind (a count is
// an integer); anything else the kind of its first value.
FieldDef expressionDef(Connection& c, const std::string& sql, const std::string& written,
                       const std::vector<Row>& result, int index) {
    FieldDef def;
    if (const auto aggregate = parseAggregate(written)) {
        if (aggregate->function == "COUNT") {
            def.kind = FieldKind::Integer;
            return def;
        }
        // MAX and MIN give back one of the column's own values, so its definition fits, even when
        // the result is null or the kind is one the value loop below cannot tell.
        const std::string from = firstTableName(sql);
        if (!from.empty() && (aggregate->function == "MAX" || aggregate->function == "MIN")) {
            try {
                for (const FieldDef& column : c.Columns(from).fields->defs) {
                    if (equalsIgnoreCase(column.name, aggregate->argument)) {
                        return column;
                    }
                }
            } catch (const EngineError&) {
                // Not a table of its own (a view, a subquery): judged by the value below.
            }
        }
    }
    // Nulls say nothing about the kind, so the first value that is not null decides; with none,
    // def keeps its default kind.
    for (const Row& row : result) {
        const Value& v = row[static_cast<std::size_t>(index)];
        if (!isNull(v)) {
            def.kind =
                std::holds_alternative<std::int64_t>(v) ? FieldKind::Integer : FieldKind::Text;
            break;
        }
    }
    return def;
}

}  // namespace

std::unique_ptr<ResultRows> ResultRows::Open(Connection& c, const QueryText& query) {
    Statement statement(c, query.sql);
    // Checked before any step, so a refused statement has changed nothing. Both tests are needed:
    // an INSERT with RETURNING has columns but is not read-only.
    if (statement.ColumnCount() == 0 || !statement.IsReadOnly()) {
        throw EngineError(query.Describe("the statement returns no rows: run it with ExecSQL"));
    }
    bindParams(statement, query);
    StatementReset reset(statement);
    std::vector<Row> result;
    while (statement.Step()) {
        Row row(static_cast<std::size_t>(statement.ColumnCount()));
        for (int i = 0; i < statement.ColumnCount(); ++i) {
            row[static_cast<std::size_t>(i)] = statement.ColumnValue(i);
        }
        result.push_back(std::move(row));
    }
    // Worked out after the rows are read, because expressionDef may have to judge by their values.
    std::vector<FieldDef> defs;
    for (int i = 0; i < statement.ColumnCount(); ++i) {
        const std::string written = statement.ColumnName(i);
        FieldDef def;
        if (const char* declared = statement.DeclaredType(i)) {
            def = fieldDefFromDeclaredType(declared);
        } else {
            def = expressionDef(c, query.sql, written, result, i);
        }
        // Set last, since a definition copied from a table column carries that column's name.
        def.name = resultColumnName(written);
        defs.push_back(std::move(def));
    }
    return Of(std::make_shared<const FieldSet>(std::move(defs)), std::move(result), query.name);
}

std::unique_ptr<ResultRows> ResultRows::Of(std::shared_ptr<const FieldSet> fields,
                                           std::vector<Row> rows, std::string name) {
    // The constructor is private, out of std::make_unique's reach.
    return std::unique_ptr<ResultRows>(
        new ResultRows(std::move(fields), std::move(rows), std::move(name)));
}

void ResultRows::Insert(int, const Row&, const AlongsideWrites&) {
    throw EngineError("the query is read-only (" + name_ + ")");
}

void ResultRows::Update(int, const Row&, const std::vector<bool>&, const Row&) {
    throw EngineError("the query is read-only (" + name_ + ")");
}

}  // namespace data
