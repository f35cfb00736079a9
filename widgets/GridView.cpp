/*
 * Scrolls and paints a table by arithmetic while its rows are plain: one height, none hidden or
 * moved, scrolled by whole rows. A row's top is then its number times the row height less the row
 * header's offset, so the header isn't asked for the places of its rows, which it would work out
 * again for every row after an insertion. Scrolling sets that offset from the scroll bar;
 * painting, cell rectangles and selection regions all read it, so they agree. Where the rows
 * aren't plain, the overrides that depend on this hand over to QTableView.
 */
#include "widgets/GridView.h"

#include <QBitArray>
#include <QHeaderView>
#include <QHoverEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

GridView::GridView(QWidget* parent) : QTableView(parent) {}

// Decides whether row arithmetic holds. The count is tested first because sectionResizeMode(0)
// needs a row 0. Only row 0's mode is looked at, so the whole header must be given one mode and
// its default size must be the height of every row.
bool GridView::plainRows() const {
    const QHeaderView* rows = verticalHeader();
    return rows->count() > 0 && rows->sectionResizeMode(0) == QHeaderView::Fixed &&
           !rows->sectionsHidden() && !rows->sectionsMoved() &&
           verticalScrollMode() == ScrollPerItem && isLeftToRight() && dragDropMode() == NoDragDrop;
}

int GridView::RowHeight() const {
    return verticalHeader()->defaultSectionSize();
}

// Gives -1 above the first row or below the last. With rows 18 high and an offset of 36, y 20 is
// 56 from the top of the rows, so row 3.
int GridView::rowAtViewportY(int y) const {
    const int at = y + verticalHeader()->offset();
    return at < 0 || at >= verticalHeader()->length() ? -1 : at / RowHeight();
}

// The bar's value is a row number, put at the top of the view, except at the maximum, where the
// last row is set against the foot. Ten rows of 18 in a view 100 high have a maximum of 5; 5 * 18
// = 90 would leave 10 pixels empty below, so the offset is 180 - 100 = 80. A maximum of 0 keeps
// the offset at 0, as rows shorter than the view would otherwise get a negative one.
void GridView::followScrollBar() {
    QHeaderView* rows = verticalHeader();
    const QScrollBar* bar = verticalScrollBar();
    if (bar->maximum() > 0 && bar->value() == bar->maximum()) {
        rows->setOffset(rows->length() - rows->viewport()->height());  // the last row at the foot
    } else if (bar->value() >= 0 && bar->value() < rows->count()) {
        rows->setOffset(bar->value() * RowHeight());
    }
}

// Brings the scroll bar's range up to the present row count when rows were added or removed since
// the last layout. Without it, setValue for a new row would be cut to the old maximum. It leaves
// laidOutRows_ alone, so the full layout still has to come.
void GridView::rangeForRows() {
    const int rows = verticalHeader()->count();
    if (rows == laidOutRows_) {
        return;
    }
    QSize shown = viewport()->size();
    const QSize most = maximumViewportSize();
    // When everything fits in the room there is without scroll bars, that larger size counts.
    if (most.width() >= horizontalHeader()->length() &&
        most.height() >= verticalHeader()->length()) {
        shown = most;
    }
    // At least one row counts as in view, even in a view lower than a row; the inner max keeps the
    // clamp's bounds in order.
    const int inView = std::clamp(shown.height() / RowHeight(), 1, std::max(rows, 1));
    verticalScrollBar()->setRange(0, rows - inView);
    verticalScrollBar()->setPageStep(inView);
}

// Notes the row count this layout is for, which tells rangeForRows that the range is current.
void GridView::updateGeometries() {
    laidOutRows_ = verticalHeader()->count();
    QTableView::updateGeometries();
}

// The rectangle leaves out the grid line at the cell's right and bottom: with a grid and rows 18
// high, a cell is 17 high. It must match the rectangle paintEvent gives the cell.
QRect GridView::visualRect(const QModelIndex& index) const {
    if (!plainRows() || !index.isValid() || index.model() != model() ||
        index.parent() != rootIndex() || index.row() >= verticalHeader()->count() ||
        isColumnHidden(index.column())) {
        return QTableView::visualRect(index);
    }
    const int grid = showGrid() ? 1 : 0;
    return QRect(columnViewportPosition(index.column()),
                 index.row() * RowHeight() - verticalHeader()->offset(),
                 columnWidth(index.column()) - grid, RowHeight() - grid);
}

void GridView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    if (!plainRows() || !index.isValid() || index.model() != model() ||
        index.parent() != rootIndex() || index.row() >= verticalHeader()->count()) {
        QTableView::scrollTo(index, hint);
        return;
    }
    if (isColumnHidden(index.column())) {
        return;
    }
    // Must come before the bar's value is set below, as the value is held within the range.
    rangeForRows();
    // The columns, as Qt's table view places them.
    const QHeaderView* columns = horizontalHeader();
    const int viewportWidth = viewport()->width();
    const int left = columns->offset();
    const int x = columns->sectionPosition(index.column());
    int column = columns->visualIndex(index.column());
    const int cellWidth = columns->sectionSize(index.column());
    if (horizontalScrollMode() == ScrollPerItem) {
        const bool atLeft = x - left < 0;
        const bool atRight = x - left + cellWidth > viewportWidth;
        if (hint == PositionAtCenter || atRight) {
            const int w = hint == PositionAtCenter ? viewportWidth / 2 : viewportWidth;
            int width = cellWidth;
            // Walks left for the first column that can lead the view with the target still
            // fitting. In a view 200 wide with columns of 80, target column 3 takes in column 2
            // (160) but not column 1 (240), so column 2 leads.
            while (column > 0) {
                width += columnWidth(columns->logicalIndex(column - 1));
                if (width > w) {
                    break;
                }
                --column;
            }
        }
        if (atRight || hint == PositionAtCenter || atLeft) {
            // The bar counts only shown columns, so hidden ones before the leading column are
            // taken off.
            int hidden = 0;
            if (columns->sectionsHidden()) {
                for (int s = column - 1; s >= 0; --s) {
                    hidden += columns->isSectionHidden(columns->logicalIndex(s)) ? 1 : 0;
                }
            }
            horizontalScrollBar()->setValue(column - hidden);
        }
    } else if (hint == PositionAtCenter) {
        // From here the bar counts pixels, not columns.
        horizontalScrollBar()->setValue(x - ((viewportWidth - cellWidth) / 2));
    } else if (x - left < 0 || cellWidth > viewportWidth) {
        // A cell wider than the view shows its left edge.
        horizontalScrollBar()->setValue(x);
    } else if (x - left + cellWidth > viewportWidth) {
        horizontalScrollBar()->setValue(x - viewportWidth + cellWidth);
    }
    // The rows, one at a time.
    const int viewportHeight = viewport()->height();
    const int h = RowHeight();
    const int y = index.row() * h - verticalHeader()->offset();
    // A row in full view keeps EnsureVisible, which none of the steps below act on, so the rows
    // stay where they are.
    if (y < 0 || h > viewportHeight) {
        if (hint == EnsureVisible) {
            hint = PositionAtTop;
        }
    } else if (y + h > viewportHeight) {
        if (hint == EnsureVisible) {
            hint = PositionAtBottom;
        }
    }
    int row = index.row();
    if (hint == PositionAtBottom || hint == PositionAtCenter) {
        const int room = hint == PositionAtCenter ? viewportHeight / 2 : viewportHeight;
        int height = h;
        // Finds the top row that leaves the target last in the room. For row 10 with rows of 18 in
        // 100 pixels, rows 9 to 6 bring the height to 90 and row 5 would make it 108, so row 6
        // goes to the top.
        while (row > 0) {
            height += h;
            if (height > room) {
                break;
            }
            --row;
        }
    }
    if (hint == PositionAtBottom || hint == PositionAtCenter || hint == PositionAtTop) {
        // A changed value comes back through scrollContentsBy, which moves the header's offset and
        // the pixels.
        verticalScrollBar()->setValue(row);
    }
    update(index);
}

// For plain rows dy serves only to tell that the rows move; the distance is the change in the
// header's offset. The two differ near the end: with ten rows of 18 in a view 100 high, going from
// value 4 to 5 moves the offset from 72 to 80, so 8 pixels rather than a row. The old offset has
// to be read before followScrollBar replaces it.
void GridView::scrollContentsBy(int dx, int dy) {
    if (!plainRows() || dy == 0) {
        QTableView::scrollContentsBy(dx, dy);
        return;
    }
    QTableView::scrollContentsBy(dx, 0);  // the columns as Qt's view moves them
    const int before = verticalHeader()->offset();
    followScrollBar();
    viewport()->scroll(0, before - verticalHeader()->offset());
}

// Each range is cut to the viewport, so a selection of very many rows costs no more than the part
// in view.
QRegion GridView::visualRegionForSelection(const QItemSelection& selection) const {
    if (!plainRows()) {
        return QTableView::visualRegionForSelection(selection);
    }
    // Whole rows: what a selection changes lies within them.
    QRegion region;
    const QRect shown = viewport()->rect();
    for (const QItemSelectionRange& range : selection) {
        if (range.parent() != rootIndex() || !range.isValid()) {
            continue;
        }
        const int top = range.top() * RowHeight() - verticalHeader()->offset();
        const int bottom = (range.bottom() + 1) * RowHeight() - verticalHeader()->offset();
        const QRect rows = QRect(0, top, shown.width(), bottom - top).intersected(shown);
        if (!rows.isEmpty()) {
            region += rows;
        }
    }
    return region;
}

bool GridView::viewportEvent(QEvent* event) {
    switch (event->type()) {
        case QEvent::HoverMove:
        case QEvent::HoverEnter:
            // Kept for drawCell, and set before the base class handles the event. Off the cells
            // indexAt gives an invalid index, which matches no cell drawn.
            hover_ = indexAt(static_cast<QHoverEvent*>(event)->position().toPoint());
            break;
        case QEvent::HoverLeave:
        case QEvent::Leave:
            hover_ = QPersistentModelIndex();
            break;
        default:
            break;
    }
    return QTableView::viewportEvent(event);
}

void GridView::drawCell(QPainter* painter, const QStyleOptionViewItem& option,
                        const QModelIndex& index) {
    // A copy, so that one cell's selection, hover or focus doesn't carry over to the next cell
    // painted with the same option.
    QStyleOptionViewItem cell = option;
    if (selectionModel() && selectionModel()->isSelected(index)) {
        cell.state |= QStyle::State_Selected;
    }
    if (index == hover_) {
        cell.state |= QStyle::State_MouseOver;
    }
    // In a disabled view the cells keep the disabled look they were given; in an enabled one a
    // cell is still greyed if the model doesn't enable it.
    if (option.state & QStyle::State_Enabled) {
        QPalette::ColorGroup group = QPalette::Normal;
        if (!(model()->flags(index) & Qt::ItemIsEnabled)) {
            cell.state &= ~QStyle::State_Enabled;
            group = QPalette::Disabled;
        }
        cell.palette.setCurrentColorGroup(group);
    }
    if (index == currentIndex() && (hasFocus() || viewport()->hasFocus())) {
        cell.state |= QStyle::State_HasFocus;
    }
    // The row's panel goes first, as the delegate paints the cell over it.
    style()->drawPrimitive(QStyle::PE_PanelItemViewRow, &cell, painter, this);
    itemDelegateForIndex(index)->paint(painter, cell, index);
}

// Qt's table view's painting, for rows of one height none hidden or moved and no spans.
void GridView::paintEvent(QPaintEvent* event) {
    if (!plainRows()) {
        QTableView::paintEvent(event);
        return;
    }
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const bool grid = showGrid();
    const int gridSize = grid ? 1 : 0;
    const int gridHint = style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this);
    const QPen gridPen(QColor::fromRgba(static_cast<QRgb>(gridHint)), 1, gridStyle());
    const QHeaderView* rows = verticalHeader();
    const QHeaderView* columns = horizontalHeader();
    const bool alternate = alternatingRowColors();
    const int h = RowHeight();

    QPainter painter(viewport());
    if (columns->count() == 0 || !itemDelegate()) {
        return;
    }
    // The last pixels that columns and rows reach in the viewport; dirty areas are cut to them.
    const int x = columns->length() - columns->offset() - 1;
    const int y = rows->length() - rows->offset() - 1;

    const int firstRow = std::max(rowAtViewportY(0), 0);
    int lastRow = rowAtViewportY(rows->height());
    if (lastRow == -1) {
        lastRow = model()->rowCount(rootIndex()) - 1;
    }
    int firstColumn = columns->visualIndexAt(0);
    int lastColumn = columns->visualIndexAt(columns->width());
    if (firstColumn == -1) {
        firstColumn = 0;
    }
    if (lastColumn == -1) {
        lastColumn = columns->count() - 1;
    }
    // One bit per cell in view, row by row: a cell that touches several dirty rectangles is
    // painted once.
    QBitArray drawn((lastRow - firstRow + 1) * (lastColumn - firstColumn + 1));

    for (QRect dirty : event->region()) {
        dirty.setBottom(std::min(dirty.bottom(), y));
        dirty.setRight(std::min(dirty.right(), x));
        // An area wholly past the last row or column has turned inside out by the cutting: top 100
        // with a bottom cut to 89.
        if (!dirty.isValid()) {
            continue;
        }
        int left = columns->visualIndexAt(dirty.left());
        int right = columns->visualIndexAt(dirty.right());
        if (left == -1) {
            left = 0;
        }
        if (right == -1) {
            right = columns->count() - 1;
        }
        int bottom = rowAtViewportY(dirty.bottom());
        if (bottom == -1) {
            bottom = rows->count() - 1;
        }
        const int top = rowAtViewportY(dirty.top());
        // Odd rows get the alternate colour. Starting from the row's own parity keeps the stripes
        // in place whichever part is repainted.
        bool alternateBase = (top & 1) && alternate;
        if (top == -1 || top > bottom) {
            continue;
        }
        for (int row = top; row <= bottom; ++row) {
            const int rowY = row * h - rows->offset();
            for (int visualColumn = left; visualColumn <= right; ++visualColumn) {
                const int bit =
                    (row - firstRow) * (lastColumn - firstColumn + 1) + visualColumn - firstColumn;
                if (bit < 0 || bit >= drawn.size() || drawn.testBit(bit)) {
                    continue;
                }
                drawn.setBit(bit);
                const int column = columns->logicalIndex(visualColumn);
                if (columns->isSectionHidden(column)) {
                    continue;
                }
                const QModelIndex index = model()->index(row, column, rootIndex());
                if (index.isValid()) {
                    option.rect = QRect(columnViewportPosition(column), rowY,
                                        columnWidth(column) - gridSize, h - gridSize);
                    if (alternate) {
                        if (alternateBase) {
                            option.features |= QStyleOptionViewItem::Alternate;
                        } else {
                            // The option is shared by all cells, so the flag has to be cleared as
                            // well as set.
                            option.features &= ~QStyleOptionViewItem::Alternate;
                        }
                    }
                    drawCell(&painter, option, index);
                }
            }
            alternateBase = !alternateBase && alternate;
        }
        // The lines fall in the pixel each cell leaves free at its right and bottom: row 0 of
        // height 18 paints 0 to 16 and its line is at 17. They are drawn for every dirty
        // rectangle, even where its cells were already painted for an earlier one.
        if (grid) {
            const QPen old = painter.pen();
            painter.setPen(gridPen);
            for (int row = top; row <= bottom; ++row) {
                const int line = row * h - rows->offset() + h - gridSize;
                painter.drawLine(dirty.left(), line, dirty.right(), line);
            }
            for (int visualColumn = left; visualColumn <= right; ++visualColumn) {
                const int column = columns->logicalIndex(visualColumn);
                if (columns->isSectionHidden(column)) {
                    continue;
                }
                const int line = columnViewportPosition(column) + columnWidth(column) - gridSize;
                painter.drawLine(line, dirty.top(), line, dirty.bottom());
            }
            const bool drawWhenHidden =
                style()->styleHint(QStyle::SH_Table_AlwaysDrawLeftTopGridLines, &option, this);
            if (drawWhenHidden && columns->isHidden()) {
                const int line = top * h - rows->offset() - 1;
                painter.drawLine(dirty.left(), line, dirty.right(), line);
            }
            if (drawWhenHidden && rows->isHidden()) {
                const int line = columnViewportPosition(columns->logicalIndex(left)) - 1;
                painter.drawLine(line, dirty.top(), line, dirty.bottom());
            }
            // The cells of the next dirty rectangle must not start with the grid's pen.
            painter.setPen(old);
        }
    }
}
