#pragma once

#include <QString>
#include <string>
#include <vector>

#include "data/Query.h"
#include "widgets/GridModel.h"

class QTableView;

// A grid's data link: chosen columns of a query's rows in a grid (a GridModel it owns). The
// grid follows the query and the query the grid; the grid never edits a row.
class QueryGridLink final : public data::QueryListener, public GridRows {
public:
    struct Column {
        const char* field;
        QString title;
        int width;
    };

    // `query` must outlive the link, and the link the use of `view`.
    QueryGridLink(data::Query& query, const std::vector<Column>& columns, QTableView* view);
    ~QueryGridLink() override;
    QueryGridLink(const QueryGridLink&) = delete;
    QueryGridLink& operator=(const QueryGridLink&) = delete;

    GridModel& Model() { return model_; }

    int RowCount() const override;
    int CurrentRow() const override;
    void MoveTo(int row) override;
    QString Text(int row, int column) const override;

    void DataSetChanged() override;
    void RecordChanged() override;

private:
    static std::vector<GridModel::Column> gridColumns(const std::vector<Column>& columns);

    data::Query& query_;
    std::vector<std::string> fields_;
    std::vector<int> fieldIndex_;  // of each column in the query's fields, -1 for none
    GridModel model_;
};
