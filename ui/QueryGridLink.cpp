/*
 * Feeds a grid from a query without copying its rows: the model is handed this object as its
 * GridRows, and cell text is read from the query on demand. Query notifications go the other way,
 * into the model.
 */
#include "ui/QueryGridLink.h"

// Until the first DataSetChanged() every field index is -1, and Text() gives empty cells.
QueryGridLink::QueryGridLink(data::Query& query, const std::vector<Column>& columns,
                             QTableView* view)
    : query_(query), fieldIndex_(columns.size(), -1), model_(*this, gridColumns(columns), view) {
    for (const Column& c : columns) {
        fields_.emplace_back(c.field);
    }
    query_.AddListener(this);
}

QueryGridLink::~QueryGridLink() {
    query_.RemoveListener(this);
}

std::vector<GridModel::Column> QueryGridLink::gridColumns(const std::vector<Column>& columns) {
    std::vector<GridModel::Column> grid;
    for (const Column& c : columns) {
        grid.push_back({c.title, c.width});
    }
    return grid;
}

int QueryGridLink::RowCount() const {
    return query_.RecordCount();
}

int QueryGridLink::CurrentRow() const {
    return query_.Active() ? query_.RecNo() : -1;
}

void QueryGridLink::MoveTo(int row) {
    query_.MoveTo(row);
}

QString QueryGridLink::Text(int row, int column) const {
    const int field = fieldIndex_[static_cast<std::size_t>(column)];
    if (field < 0) {
        return {};
    }
    // Only integers and strings are shown; a value of another kind, or none, leaves the cell
    // blank.
    const data::Value value = query_.ValueAt(row, field);
    if (const auto* i = std::get_if<std::int64_t>(&value)) {
        return QString::number(*i);
    }
    if (const auto* s = std::get_if<std::string>(&value)) {
        return QString::fromStdString(*s);
    }
    return {};
}

void QueryGridLink::DataSetChanged() {
    for (std::size_t c = 0; c < fields_.size(); ++c) {
        // Indexes are looked up anew because the query's fields may differ after reopening. This
        // must precede RowsChanged(), so that the model reads cells with the new indexes.
        fieldIndex_[c] = query_.Active() ? query_.FieldIndex(fields_[c]) : -1;
    }
    model_.RowsChanged();
}

void QueryGridLink::RecordChanged() {
    model_.CurrentChanged();
}
