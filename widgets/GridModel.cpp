#include "widgets/GridModel.h"

#include <QColor>
#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPaintEvent>
#include <QPainter>
#include <QStyleOption>
#include <QTableView>
#include <algorithm>

namespace {

// The indicator column at the left of the grid: a vertical header of a fixed width whose rows
// are all one height. Its size hint is that fixed size: Qt's own header measures up to 200 of
// its sections, texts and all, for its size hint after every change of the rows, only for the
// grid to keep the fixed width anyway. While none of its rows is hidden or moved it paints, and
// repaints what the current row and the selection change, finding each row's place from its
// number: Qt's header asks for the places of its rows, which it works out again for every row
// once a row is added (see GridView). It paints as Qt's header does.
class IndicatorHeader : public QHeaderView {
public:
    explicit IndicatorHeader(QWidget* parent) : QHeaderView(Qt::Vertical, parent) {
        // As the header a table view makes for itself.
        setSectionsClickable(true);
        setHighlightSections(true);
    }
    QSize sizeHint() const override { return {minimumWidth(), defaultSectionSize()}; }

    // The indicator of `row` is painted again.
    void RowChanged(int row) {
        if (!plainRows()) {
            headerDataChanged(Qt::Vertical, row, row);
        } else if (row >= 0 && row < count()) {
            viewport()->update(rowRect(row));
        }
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        if (!plainRows()) {
            QHeaderView::paintEvent(event);
            return;
        }
        QPainter painter(viewport());
        const QRect area = event->rect();
        int start = rowAt(area.top());
        int end = rowAt(area.bottom());
        start = start == -1 ? 0 : start;
        end = end == -1 ? count() - 1 : end;
        if (start > end) {
            std::swap(start, end);
        }
        // The rows above those in view are painted by Qt's header too, outside the area.
        start = std::max(start, offset() / defaultSectionSize());
        QRect section;
        for (int row = start; row <= end; ++row) {
            painter.save();
            section = rowRect(row);
            const QVariant font = model()->headerData(row, orientation(), Qt::FontRole);
            if (font.isValid() && font.canConvert<QFont>()) {
                painter.setFont(qvariant_cast<QFont>(font));
            }
            paintSection(&painter, section, row);
            painter.restore();
        }
        if (end >= 0) {
            section = rowRect(end);
        }
        // The room below the last row, as Qt's header paints it.
        QStyleOption empty;
        empty.initFrom(this);
        if (section.right() < area.right()) {
            empty.state |= QStyle::State_Horizontal;
            empty.rect =
                QRect(section.right() + 1, 0, area.right() - section.right(), viewport()->height());
            style()->drawControl(QStyle::CE_HeaderEmptyArea, &empty, &painter, this);
        } else if (section.bottom() < area.bottom()) {
            empty.state &= ~QStyle::State_Horizontal;
            empty.rect = QRect(0, section.bottom() + 1, viewport()->width(),
                               area.bottom() - section.bottom());
            style()->drawControl(QStyle::CE_HeaderEmptyArea, &empty, &painter, this);
        }
    }

    QRegion visualRegionForSelection(const QItemSelection& selection) const override {
        if (!plainRows()) {
            return QHeaderView::visualRegionForSelection(selection);
        }
        int top = count() - 1;
        int bottom = 0;
        for (const QItemSelectionRange& range : selection) {
            if (range.parent().isValid() || !range.isValid()) {
                continue;
            }
            top = std::min(top, range.top());
            bottom = std::max(bottom, range.bottom());
        }
        if (top < 0 || bottom >= count() || top > bottom) {
            return {};
        }
        return QRect(0, rowRect(top).top(), width(), (bottom - top + 1) * defaultSectionSize());
    }

    void currentChanged(const QModelIndex& current, const QModelIndex& old) override {
        if (!plainRows()) {
            QHeaderView::currentChanged(current, old);
            return;
        }
        if (current.row() == old.row()) {
            return;
        }
        for (const QModelIndex& index : {old, current}) {
            if (index.isValid() && index.parent() == rootIndex() && index.row() < count()) {
                viewport()->update(rowRect(index.row()));
            }
        }
    }

private:
    bool plainRows() const {
        return count() > 0 && sectionResizeMode(0) == QHeaderView::Fixed && !sectionsHidden() &&
               !sectionsMoved();
    }
    QRect rowRect(int row) const {
        return {0, row * defaultSectionSize() - offset(), viewport()->width(),
                defaultSectionSize()};
    }
    int rowAt(int y) const {
        const int at = y + offset();
        return at < 0 || at >= length() ? -1 : at / defaultSectionSize();
    }
};

// The title row of the grid. Its titles never change, so its size hint is measured once and
// again only when its font or style changes; Qt's own header measures its titles anew after
// every reset of the rows.
class TitlesHeader : public QHeaderView {
public:
    explicit TitlesHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
        setSectionsClickable(true);
        setHighlightSections(true);
    }
    QSize sizeHint() const override {
        if (!hint_.isValid() && count() > 0) {
            hint_ = QHeaderView::sizeHint();
        }
        return hint_.isValid() ? hint_ : QHeaderView::sizeHint();
    }

protected:
    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
            hint_ = QSize();
        }
        QHeaderView::changeEvent(event);
    }

private:
    mutable QSize hint_;
};

}  // namespace

GridModel::GridModel(GridRows& rows, std::vector<Column> columns, QTableView* view)
    : source_(rows), view_(view), columns_(std::move(columns)) {
    view_->setHorizontalHeader(new TitlesHeader(view_));
    indicator_ = new IndicatorHeader(view_);
    view_->setVerticalHeader(indicator_);
    view_->setModel(this);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view_->setTabKeyNavigation(true);
    view_->setShowGrid(true);
    view_->setWordWrap(false);
    view_->horizontalHeader()->setSectionsMovable(true);
    view_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    view_->horizontalHeader()->setHighlightSections(false);
    view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view_->verticalHeader()->setDefaultSectionSize(18);
    view_->verticalHeader()->setFixedWidth(12);
    for (int c = 0; c < static_cast<int>(columns_.size()); ++c) {
        view_->setColumnWidth(c, columns_[c].width);
    }
    connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { viewMoved(current); });
}

GridModel::~GridModel() = default;

int GridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

int GridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant GridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_) {
        return {};
    }
    if (role == Qt::DisplayRole) {
        return source_.Text(index.row(), index.column());
    }
    if (index.column() == 0 && firstColumnBlack_) {
        if (role == Qt::BackgroundRole) {
            return QColor(Qt::black);
        }
        if (role == Qt::ForegroundRole) {
            return QColor(Qt::white);
        }
    }
    return {};
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < static_cast<int>(columns_.size())) {
        return columns_[section].title;
    }
    if (orientation == Qt::Vertical && role == Qt::DisplayRole) {
        // The indicator column marks the current row.
        return section == source_.CurrentRow() ? QStringLiteral("▸") : QString();
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

void GridModel::SetFirstColumnBlack() {
    firstColumnBlack_ = true;
    if (rows_ > 0) {
        emit dataChanged(index(0, 0), index(rows_ - 1, 0));
    }
}

// From no rows, or to none, the grid starts anew. From some rows to others (a list reopened) the
// rows kept, however many, are painted anew, and only those added at the end or taken from it
// change the grid's own rows: its row header keeps an item per row, which a new start would make
// again for each of a million rows.
void GridModel::RowsChanged() {
    const int rows = source_.RowCount();
    if (rows_ == 0 || rows == 0) {
        indicatorRow_ = -1;  // a new start paints every row anew
        beginResetModel();
        rows_ = rows;
        endResetModel();
    } else {
        if (rows > rows_) {
            beginInsertRows(QModelIndex(), rows_, rows - 1);
            rows_ = rows;
            endInsertRows();
        } else if (rows < rows_) {
            beginRemoveRows(QModelIndex(), rows, rows_ - 1);
            rows_ = rows;
            endRemoveRows();
        }
        // Every cell painted anew; the indicator moves as the current row does.
        emit dataChanged(index(0, 0), index(rows_ - 1, columnCount() - 1));
    }
    followRows();
}

void GridModel::CurrentChanged() {
    if (source_.RowCount() != rows_) {
        RowsChanged();
        return;
    }
    followRows();
}

void GridModel::followRows() {
    const int row = source_.CurrentRow();
    following_ = true;
    if (row >= 0 && row < rows_) {
        const QModelIndex target = index(row, std::max(0, view_->currentIndex().column()));
        view_->selectionModel()->setCurrentIndex(
            target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        view_->scrollTo(target);
    } else {
        view_->selectionModel()->clear();
    }
    following_ = false;
    // The indicator leaves one row and marks another: only those two are painted again.
    const int marked = row >= 0 && row < rows_ ? row : -1;
    if (marked != indicatorRow_) {
        for (int r : {indicatorRow_, marked}) {
            if (r >= 0 && r < rows_) {
                static_cast<IndicatorHeader*>(indicator_)->RowChanged(r);
            }
        }
        indicatorRow_ = marked;
    }
}

void GridModel::viewMoved(const QModelIndex& current) {
    if (following_ || !current.isValid() || current.row() >= rows_) {
        return;
    }
    if (current.row() != source_.CurrentRow()) {
        source_.MoveTo(current.row());
    }
}
