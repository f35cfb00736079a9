#pragma once

#include <QPersistentModelIndex>
#include <QTableView>

// A table view whose rows are all of its row header's default height, none hidden or moved, in
// rows scrolled one at a time, left to right: where a row is drawn, and which row a scroll bar's
// value shows, follow from the row's number. Qt's table view asks its row header instead, and
// that header, once a row is added, works out again the place of every one of its rows the first
// time any is asked for (a million rows: a third of a millisecond, each time a card is stored).
// This view paints, scrolls, follows its current row and repaints what a selection changes
// without asking; with the row header GridModel gives it, the grid goes from one card added to
// painted without that pass. It looks, scrolls and answers the keyboard and the mouse as Qt's
// table view; the rarer questions (a click, Page Up) are Qt's own, which may make the pass once.
// A view whose rows are not so (a row of another height, hidden or moved, rows scrolled by the
// pixel, right to left, drag and drop) is Qt's table view throughout; no cell may span others.
class GridView : public QTableView {
    Q_OBJECT
  public:
    explicit GridView(QWidget* parent = nullptr);

    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    void updateGeometries() override;
    bool viewportEvent(QEvent* event) override;

  private:
    bool plainRows() const;
    int RowHeight() const;
    // The row whose place holds the viewport's `y`, or -1 beyond the rows.
    int rowAtViewportY(int y) const;
    // The row header's offset for the scroll bar's value, as Qt's table view sets it.
    void followScrollBar();
    // The scroll bar's range for the rows there are, when rows were added or removed since the
    // view last laid itself out, as its next layout sets it.
    void rangeForRows();
    void drawCell(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index);

    QPersistentModelIndex hover_;  // the cell under the pointer, as Qt's view keeps it
    int laidOutRows_ = -1;         // the rows at the last layout
};
