#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <vector>

#include "data/Query.h"

class QTableView;

// The card list: a read-only view of a query's rows in a grid. The grid's current row is the
// query's current row, both ways; the grid never edits a card.
class FichaGridModel : public QAbstractTableModel, public data::QueryListener {
    Q_OBJECT
public:
    struct Column {
        const char* field;
        QString title;
        int width;
    };

    FichaGridModel(data::Query& query, QTableView* view);
    ~FichaGridModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Paints the first column black with white text.
    void SetFirstColumnBlack();
    bool FirstColumnBlack() const { return firstColumnBlack_; }

    void DataSetChanged() override;
    void RecordChanged() override;

private:
    void followQuery();
    void viewMoved(const QModelIndex& current);

    data::Query& query_;
    QTableView* view_;
    std::vector<Column> columns_;
    std::vector<int> fieldIndex_;
    int rows_ = 0;
    int indicatorRow_ = -1;  // the row whose indicator is painted, -1 for none
    bool firstColumnBlack_ = false;
    bool following_ = false;
};
