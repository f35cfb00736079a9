// The card list's grid on the calculation page, over a few hundred cards: its indicator column
// marks the current row, and the grid follows the keyboard, the mouse and the list. Each state
// is also written as a picture (<build>/screenshots/grade-*.png), to be looked at and compared.
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QTableView>

#include "data/Query.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/RawDatabase.h"

namespace {

constexpr int kCards = 300;
constexpr int kRowHeight = 18;

class CardGrid : public testsupport::MainWindowTest {
  protected:
    bool StartsWindow() const override { return false; }
    virtual int Cards() const { return kCards; }
    void SetUp() override {
        MainWindowTest::SetUp();
        {
            testsupport::RawDatabase db(folder->DatabaseFile());
            db.InsertCards(Cards());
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
    // A card stored by another copy, and the list read again onto its last row, as the finalize
    // reads it.
    void AddCardAndGoToIt(int controle) {
        testsupport::RawDatabase(folder->DatabaseFile()).InsertCard(controle, "Card novo");
        data::ControlsDisabled quiet(window->qryFicha2);
        window->qryFicha2.Close();
        window->qryFicha2.Open();
        window->qryFicha2.Last();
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

// A card added at the end, from the end or from the middle of the list: the grid shows it on
// its last row, marked, the rows before it where a table view puts them.
TEST_F(CardGrid, ACardAddedIsShownOnTheLastRow) {
    QTest::keyClick(grid(), Qt::Key_End, Qt::ControlModifier);
    AddCardAndGoToIt(kCards + 1);
    EXPECT_EQ(Current(), kCards);
    const QImage atEnd = Picture("cartao-novo");
    EXPECT_EQ(TopRow(), grid()->verticalScrollBar()->maximum());
    EXPECT_NE(IndicatorCell(atEnd, kCards), IndicatorCell(atEnd, kCards - 1));

    grid()->setCurrentIndex(grid()->model()->index(150, 1));
    AddCardAndGoToIt(kCards + 2);
    EXPECT_EQ(Current(), kCards + 1);
    const QImage fromMiddle = Picture("cartao-novo-do-meio");
    EXPECT_EQ(TopRow(), grid()->verticalScrollBar()->maximum());
    EXPECT_NE(IndicatorCell(fromMiddle, kCards + 1), IndicatorCell(fromMiddle, kCards));
}

// A card removed at the end, or in the middle, and the list read again: the grid keeps showing
// the rows where a table view puts them.
TEST_F(CardGrid, ACardRemovedLeavesTheRowsInPlace) {
    QTest::keyClick(grid(), Qt::Key_End, Qt::ControlModifier);
    testsupport::RawDatabase(folder->DatabaseFile()).Exec("DELETE FROM FICHA WHERE CONTROLE = 300");
    {
        data::ControlsDisabled quiet(window->qryFicha2);
        window->qryFicha2.Close();
        window->qryFicha2.Open();
        window->qryFicha2.Last();
    }
    EXPECT_EQ(Current(), kCards - 2);
    const QImage end = Picture("removido-do-fim");
    EXPECT_NE(IndicatorCell(end, kCards - 2), IndicatorCell(end, kCards - 3));

    grid()->setCurrentIndex(grid()->model()->index(150, 1));
    testsupport::RawDatabase(folder->DatabaseFile()).Exec("DELETE FROM FICHA WHERE CONTROLE = 151");
    {
        data::ControlsDisabled quiet(window->qryFicha2);
        window->qryFicha2.Close();
        window->qryFicha2.Open();
        window->qryFicha2.MoveTo(150);
    }
    EXPECT_EQ(Current(), 150);
    const QImage middle = Picture("removido-do-meio");
    EXPECT_NE(IndicatorCell(middle, 150), IndicatorCell(middle, 149));
}

// Fewer cards than the grid has room for: the room below them is left as a table view leaves it.
class FewCards : public CardGrid {
  protected:
    int Cards() const override { return 2; }
};

TEST_F(FewCards, LeaveTheRoomBelowThemEmpty) {
    grid()->setCurrentIndex(grid()->model()->index(1, 1));
    const QImage two = Picture("poucos");
    EXPECT_NE(IndicatorCell(two, 1), IndicatorCell(two, 0));
    AddCardAndGoToIt(3);
    EXPECT_EQ(Current(), 2);
    const QImage three = Picture("poucos-mais-um");
    EXPECT_NE(IndicatorCell(three, 2), IndicatorCell(three, 1));
    EXPECT_EQ(TopRow(), 0);
}

}  // namespace
