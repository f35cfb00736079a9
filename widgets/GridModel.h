#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <vector>

class QHeaderView;
class QTableView;

// What a grid shows: rows of columns, one row of them current. A data link gives it over the
// rows of its query.
class GridRows {
public:
    virtual ~GridRows() = default;
    // The rows to show; 0 when there are none (the rows are closed).
    virtual int RowCount() const = 0;
    // The current row, -1 when there is none.
    virtual int CurrentRow() const = 0;
    // The operator moved the grid to `row` (0 to RowCount() - 1).
    virtual void MoveTo(int row) = 0;
    // The text of the value of `row` in the grid's `column`.
    virtual QString Text(int row, int column) const = 0;
};

// A read-only grid over GridRows: the grid's current row is the rows' current row, both ways,
// and the grid never edits. The owner of the rows tells it when they change (RowsChanged,
// CurrentChanged). It sets up its view: rows selected whole, fixed row heights, a narrow
// indicator column that marks the current row, movable columns of the given widths.
class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Column {
        QString title;
        int width;
    };

    // `rows` must outlive the model, and the model the use of `view`.
    GridModel(GridRows& rows, std::vector<Column> columns, QTableView* view);
    ~GridModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Paints the first column black with white text.
    void SetFirstColumnBlack();
    bool FirstColumnBlack() const { return firstColumnBlack_; }

    // The rows may be others (opened, closed, reopened): the grid shows them anew, on their
    // current row.
    void RowsChanged();
    // The current row moved, or a value of it changed.
    void CurrentChanged();

private:
    void followRows();
    void viewMoved(const QModelIndex& current);

    GridRows& source_;
    QTableView* view_;
    QHeaderView* indicator_;  // the view's row header, of this model's making
    std::vector<Column> columns_;
    int rows_ = 0;
    int indicatorRow_ = -1;  // the row whose indicator is painted, -1 for none
    bool firstColumnBlack_ = false;
    bool following_ = false;
};
