// The grid over rows that change under it: reopened with more rows, fewer, none, or others in
// their place, it shows them all, anew, on the current row, with the indicator on that row only.
#include "widgets/GridModel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QTableView>
#include <QTest>

namespace {

// Rows named after their number and a generation, which changes when they are "reopened".
class Rows final : public GridRows {
  public:
    int RowCount() const override { return count; }
    int CurrentRow() const override { return current; }
    void MoveTo(int row) override { current = row; }
    QString Text(int row, int column) const override {
        return QStringLiteral("%1-%2-%3").arg(generation).arg(row).arg(column);
    }

    int count = 0;
    int current = -1;
    int generation = 0;
};

class Grid : public ::testing::Test {
  protected:
    void SetUp() override {
        view.resize(300, 200);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    // Reopened with `count` rows, on `current`.
    void Reopen(int count, int current) {
        rows.count = count;
        rows.current = current;
        ++rows.generation;
        model.RowsChanged();
        QApplication::processEvents();
    }

    // What the grid shows: its rows, its current row, the rows its indicator marks, and the
    // text of a cell.
    void ExpectShown(int count, int current) {
        SCOPED_TRACE(testing::Message() << count << " rows, on " << current);
        EXPECT_EQ(model.rowCount(), count);
        EXPECT_EQ(view.verticalHeader()->count(), count);
        EXPECT_EQ(view.currentIndex().row(), current);
        for (int r = 0; r < count; ++r) {
            const bool marked = !model.headerData(r, Qt::Vertical, Qt::DisplayRole)
                                     .toString()
                                     .isEmpty();
            ASSERT_EQ(marked, r == current) << r;
        }
        if (count > 0) {
            EXPECT_EQ(model.data(model.index(count - 1, 1), Qt::DisplayRole).toString(),
                      rows.Text(count - 1, 1));
        }
    }

    Rows rows;
    QTableView view;
    GridModel model{rows, {{"A", 60}, {"B", 60}}, &view};
};

TEST_F(Grid, ReopenedRowsAreShownAnewOnTheCurrentRow) {
    const struct {
        int count;
        int current;
    } steps[] = {
        {5, 0},     // opened
        {6, 5},     // a card added at the end, the list on it
        {6, 2},     // the same number of rows, others
        {3, 2},     // cards gone from the end
        {0, -1},    // closed
        {400, 399}, // opened again, more than a screenful
        {401, 10},  // one more, the list on a row far from the end
    };
    for (const auto& step : steps) {
        Reopen(step.count, step.current);
        ExpectShown(step.count, step.current);
    }
}

}  // namespace
