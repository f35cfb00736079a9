// The card list's grid on the calculation page, over a few hundred cards: its indicator column
// marks the current row, and the grid follows the keyboard, the mouse and the list. Each state
// is also written as a picture (<build>/screenshots/grade-*.png), to be looked at and compared.
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QTableView>

#include "tests/support/MainWindowFixture.h"
#include "tests/support/RawDatabase.h"

namespace {

constexpr int kCards = 300;
constexpr int kRowHeight = 18;

class CardGrid : public testsupport::MainWindowTest {
protected:
    bool StartsWindow() const override { return false; }
    void SetUp() override {
        MainWindowTest::SetUp();
        {
            testsupport::RawDatabase db(folder->DatabaseFile());
            db.InsertCards(kCards);
        }
        StartWindow();
        Click(ui().btnec);
        grid()->setFocus();
        QApplication::processEvents();
    }
    QTableView* grid() const { return ui().DBGrid1; }
    int Current() const { return window->qryFicha2.RecNo(); }

    // The grid as drawn, also written as a picture.
    QImage Picture(const char* name) const {
        QApplication::processEvents();
        const QImage picture = grid()->grab().toImage();
        QDir dir(QStringLiteral(DALVEK_SCREENSHOT_DIR));
        dir.mkpath(QStringLiteral("."));
        picture.save(dir.filePath(QStringLiteral("grade-%1.png").arg(QLatin1String(name))));
        return picture;
    }
    // The indicator column's cell of `row`, as drawn.
    QImage IndicatorCell(const QImage& picture, int row) const {
        const int y = grid()->visualRect(grid()->model()->index(row, 0)).top();
        const QPoint at = grid()->viewport()->mapTo(grid(), QPoint(0, y));
        const QPoint column = grid()->verticalHeader()->mapTo(grid(), QPoint(0, 0));
        return picture.copy(column.x(), at.y(), 12, kRowHeight);
    }
    int TopRow() const { return grid()->verticalScrollBar()->value(); }
    QPoint CellCentre(int row, int column) const {
        return grid()->visualRect(grid()->model()->index(row, column)).center();
    }
};

// The current row's indicator cell is drawn unlike any other row's; every other row's alike.
TEST_F(CardGrid, TheIndicatorMarksTheCurrentRowWhereverItIs) {
    grid()->setCurrentIndex(grid()->model()->index(150, 1));
    ASSERT_EQ(Current(), 150);
    const QImage middle = Picture("meio");
    const int top = TopRow();
    ASSERT_LE(top, 150);
    const int shownRows = grid()->viewport()->height() / kRowHeight;
    ASSERT_GE(shownRows, 3);
    const QImage marked = IndicatorCell(middle, 150);
    const QImage plain = IndicatorCell(middle, top == 150 ? 151 : top);
    EXPECT_NE(marked, plain);
    for (int shown = 0; shown < shownRows; ++shown) {
        if (top + shown != 150) {
            EXPECT_EQ(IndicatorCell(middle, top + shown), plain) << "row " << top + shown;
        }
    }

    // The keyboard moves the list, and the mark with it.
    QTest::keyClick(grid(), Qt::Key_Down);
    QTest::keyClick(grid(), Qt::Key_Down);
    EXPECT_EQ(Current(), 152);
    const QImage down = Picture("abaixo");
    EXPECT_EQ(IndicatorCell(down, 152), marked);
    QTest::keyClick(grid(), Qt::Key_PageDown);
    EXPECT_GT(Current(), 152);
    const int paged = Current();
    EXPECT_EQ(IndicatorCell(Picture("pagina-abaixo"), paged), marked);
    QTest::keyClick(grid(), Qt::Key_PageUp);
    EXPECT_EQ(IndicatorCell(Picture("pagina-acima"), Current()), marked);
    QTest::keyClick(grid(), Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(Current(), kCards - 1);
    EXPECT_EQ(IndicatorCell(Picture("fim"), kCards - 1), marked);
    QTest::keyClick(grid(), Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(Current(), 0);
    EXPECT_EQ(TopRow(), 0);
    EXPECT_EQ(IndicatorCell(Picture("inicio"), 0), marked);

    // Scrolled away, the current row keeps its place and no shown row is marked.
    grid()->verticalScrollBar()->setValue(100);
    const QImage away = Picture("rolada");
    for (int shown = 0; shown < shownRows; ++shown) {
        EXPECT_EQ(IndicatorCell(away, 100 + shown), plain) << "row " << 100 + shown;
    }
    EXPECT_EQ(Current(), 0);
}

// A click on a row's cell or on its indicator makes it the list's current row.
TEST_F(CardGrid, AClickOnARowOrItsIndicatorMovesTheList) {
    grid()->verticalScrollBar()->setValue(200);
    QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, CellCentre(202, 2));
    EXPECT_EQ(Current(), 202);
    Picture("clique-na-linha");
    const int y = grid()->visualRect(grid()->model()->index(204, 0)).center().y();
    QTest::mouseClick(grid()->verticalHeader()->viewport(), Qt::LeftButton, {}, QPoint(6, y));
    EXPECT_EQ(Current(), 204);
    const QImage clicked = Picture("clique-no-indicador");
    EXPECT_NE(IndicatorCell(clicked, 204), IndicatorCell(clicked, 202));
    // Shift and a click: the rows between are selected, the clicked one current.
    QTest::mouseClick(grid()->viewport(), Qt::LeftButton, Qt::ShiftModifier, CellCentre(201, 1));
    EXPECT_EQ(Current(), 201);
    EXPECT_EQ(grid()->selectionModel()->selectedRows().size(), 4);
    Picture("selecao");
    // The pointer over a row, then over an indicator.
    QTest::mouseMove(grid()->viewport(), CellCentre(203, 1));
    Picture("ponteiro-na-linha");
    QTest::mouseMove(grid()->verticalHeader()->viewport(), QPoint(6, y));
    Picture("ponteiro-no-indicador");
}

}  // namespace
