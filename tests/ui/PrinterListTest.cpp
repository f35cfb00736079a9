// The printer destination list of the calculation page, filled from the queues of a real CUPS
// scheduler when the window is first shown, and kept free of typing.
#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QStatusBar>

#include <string>
#include <utility>
#include <vector>

#include "tests/ui/CupsWindow.h"

namespace {

using testsupport::Box;

QStringList items(const QComboBox* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) {
        out << list->itemText(i);
    }
    return out;
}

struct ListCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> queues;  // name, device URI
    QStringList items;                                        // in CUPS's order of the queues
};

void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

class DestinationList : public testsupport::CupsWindowTest,
                        public testing::WithParamInterface<ListCase> {};

// The list holds the queues' destinations in CUPS's order, none selected while the window is
// on its first page; the calculation page selects the first.
TEST_P(DestinationList, ListsTheQueuesAndTheCalculationPageSelectsTheFirst) {
    for (const auto& [queue, uri] : GetParam().queues) {
        cups.AddQueue(queue, uri);
    }
    StartWithCups();

    EXPECT_EQ(items(ui().ComboBox1), GetParam().items);
    EXPECT_EQ(ui().ComboBox1->currentIndex(), -1);
    EXPECT_EQ(ui().ComboBox1->currentText(), "");

    Click(ui().btnec);
    ASSERT_EQ(ui().pgctl->currentWidget(), ui().tbsCalculo);
    EXPECT_EQ(items(ui().ComboBox1), GetParam().items);
    EXPECT_EQ(ui().ComboBox1->currentIndex(), GetParam().items.isEmpty() ? -1 : 0);
    EXPECT_EQ(ui().ComboBox1->currentText(), GetParam().items.value(0));
    EXPECT_TRUE(fakes.dialogs.shown.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Queues, DestinationList,
    testing::Values(
        ListCase{"ParallelThenNetwork",
                 {{"matricial", "parallel:/dev/lp0"}, {"rede", "capture:/rede"}},
                 {"LPT1", "\\\\localhost\\rede"}},
        // lp1 is the second parallel port, named "... em LPT2:": it gives "LPT1" too.
        ListCase{"NetworkThenSecondParallelPort",
                 {{"matricial", "parallel:/dev/lp1"}, {"balcao", "capture:/balcao"}},
                 {"\\\\localhost\\balcao", "LPT1"}},
        ListCase{"TwoParallelPortsStayTwoEntries",
                 {{"caixa", "capture:/caixa"},
                  {"etiquetas", "parallel:/dev/lp2"},
                  {"matricial", "parallel:/dev/lp0"}},
                 {"\\\\localhost\\caixa", "LPT1", "LPT1"}},
        // A network queue whose name holds LPT has both LPT and the two backslashes in its
        // display name "\\\\localhost\\LPT_balcao": LPT wins.
        ListCase{"NetworkQueueNamedLpt",
                 {{"LPT_balcao", "capture:/balcao"}, {"rede", "capture:/rede"}},
                 {"LPT1", "\\\\localhost\\rede"}},
        ListCase{"NoPrinter", {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

class DestinationListKeys : public testsupport::CupsWindowTest {
protected:
    void SetUp() override {
        cups.AddQueue("matricial", "parallel:/dev/lp0");
        cups.AddQueue("rede", "capture:/rede");
        StartWithCups();
        Click(ui().btnec);
        ui().ComboBox1->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
    }
};

// Nothing typed reaches the list's text, neither characters nor the keys that erase, cut or
// paste; the operator only picks an entry, which the arrow keys still do.
TEST_F(DestinationListKeys, TypingChangesNothingAndTheArrowsStillPick) {
    ASSERT_EQ(Focus(), ui().ComboBox1);
    ASSERT_EQ(ui().ComboBox1->currentText(), "LPT1");
    QApplication::clipboard()->setText(QStringLiteral("\\\\outro\\fila"));

    struct Key {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    const Key keys[] = {
        {"letter", Qt::Key_X, Qt::NoModifier},
        {"capital", Qt::Key_P, Qt::ShiftModifier},
        {"digit", Qt::Key_2, Qt::NoModifier},
        {"space", Qt::Key_Space, Qt::NoModifier},
        {"backslash", Qt::Key_Backslash, Qt::NoModifier},
        {"Backspace", Qt::Key_Backspace, Qt::NoModifier},
        {"Delete", Qt::Key_Delete, Qt::NoModifier},
        {"Ctrl+Backspace", Qt::Key_Backspace, Qt::ControlModifier},
        {"Ctrl+X", Qt::Key_X, Qt::ControlModifier},
        {"Shift+Delete", Qt::Key_Delete, Qt::ShiftModifier},
        {"Ctrl+V", Qt::Key_V, Qt::ControlModifier},
        {"Shift+Insert", Qt::Key_Insert, Qt::ShiftModifier},
        {"Ctrl+Z", Qt::Key_Z, Qt::ControlModifier},
    };
    for (const Key& k : keys) {
        SCOPED_TRACE(k.name);
        // From the start of the text, from its end, and with all of it selected.
        for (Qt::Key place : {Qt::Key_Home, Qt::Key_End}) {
            QTest::keyClick(ui().ComboBox1, place);
            QTest::keyClick(ui().ComboBox1, k.key, k.modifiers);
            QApplication::processEvents();
            EXPECT_EQ(ui().ComboBox1->currentText(), "LPT1");
            EXPECT_EQ(ui().ComboBox1->lineEdit()->text(), "LPT1");
        }
        ui().ComboBox1->lineEdit()->selectAll();
        QTest::keyClick(ui().ComboBox1, k.key, k.modifiers);
        QApplication::processEvents();
        EXPECT_EQ(ui().ComboBox1->lineEdit()->text(), "LPT1");
        EXPECT_EQ(ui().ComboBox1->currentIndex(), 0);
        EXPECT_EQ(items(ui().ComboBox1), (QStringList{"LPT1", "\\\\localhost\\rede"}));
    }
    QTest::keyClicks(ui().ComboBox1, "\\\\localhost\\rede");
    EXPECT_EQ(ui().ComboBox1->lineEdit()->text(), "LPT1");

    QTest::keyClick(ui().ComboBox1, Qt::Key_Down);
    EXPECT_EQ(ui().ComboBox1->currentIndex(), 1);
    EXPECT_EQ(ui().ComboBox1->currentText(), "\\\\localhost\\rede");
    QTest::keyClick(ui().ComboBox1, Qt::Key_Up);
    EXPECT_EQ(ui().ComboBox1->currentText(), "LPT1");
    EXPECT_EQ(Focus(), ui().ComboBox1);
    EXPECT_TRUE(fakes.dialogs.shown.empty());
}

class LongDestinations : public testsupport::CupsWindowTest {};

// The box keeps its 129 pixels; its drop-down, opened by the mouse, is wide enough for every
// destination whole.
TEST_F(LongDestinations, TheDropDownShowsEveryDestinationWhole) {
    cups.AddQueue("matricial", "parallel:/dev/lp0");
    cups.AddQueue("impressora_matricial_do_escritorio_dos_fundos", "capture:/fundos");
    StartWithCups();
    Click(ui().btnec);
    QComboBox* box = ui().ComboBox1;
    const QString longest =
        QStringLiteral("\\\\localhost\\impressora_matricial_do_escritorio_dos_fundos");
    ASSERT_EQ(box->count(), 2);
    ASSERT_TRUE(items(box).contains(longest)) << items(box).join("|").toStdString();
    ASSERT_GT(box->fontMetrics().horizontalAdvance(longest), box->width());

    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 6, box->height() / 2));
    QAbstractItemView* view = box->view();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->isVisible(); }, 2000));
    for (int row = 0; row < box->count(); ++row) {
        SCOPED_TRACE(row);
        const QModelIndex item = view->model()->index(row, 0);
        EXPECT_GE(view->viewport()->width(), view->sizeHintForIndex(item).width());
    }
    EXPECT_GE(view->viewport()->width(), box->fontMetrics().horizontalAdvance(longest));
    EXPECT_EQ(box->width(), 129);
    QTest::keyClick(view, Qt::Key_Escape);
}

class NoPrinter : public testsupport::CupsWindowTest {
protected:
    // A drop-down of the destination list is open in front of everything.
    bool DroppedDown() const {
        const QWidget* popup = QApplication::activePopupWidget();
        return popup != nullptr && popup->isVisible() && popup->parentWidget() == ui().ComboBox1;
    }
};

// With no printer the list is empty, and the printout stops at its first check: the error box,
// then the list drops down with the focus in it. The question is never asked.
TEST_F(NoPrinter, ThePrintoutStopsAtTheEmptyDestination) {
    StartWithCups();
    Click(ui().btnec);
    ASSERT_EQ(ui().ComboBox1->count(), 0);
    const int row = window->qryFicha2.RecNo();
    fakes.dialogs.AnswerNext(true);  // a Yes ready, should the question come

    bool dropped = false;
    fakes.dialogs.whileShown = [&](const Box&) { dropped = DroppedDown(); };
    Click(ui().btnimprimir);

    ASSERT_EQ(fakes.dialogs.shown.size(), 1u);
    const Box& box = fakes.dialogs.shown[0];
    EXPECT_EQ(box.kind, Box::Error);
    EXPECT_EQ(box.title, "Error");
    EXPECT_EQ(box.text, "Impressora não selecionada.");
    EXPECT_FALSE(box.busyCursor);
    EXPECT_FALSE(dropped) << "the list drops down only after the box is closed";
    EXPECT_EQ(fakes.dialogs.answers.size(), 1u) << "the question was asked";

    // The list is dropped down, empty, over the window whose focus is in the list; the operator
    // closes it with Escape and stays in the list.
    ASSERT_TRUE(DroppedDown());
    EXPECT_EQ(window->focusWidget(), ui().ComboBox1);
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(DroppedDown());
    EXPECT_EQ(Focus(), ui().ComboBox1);
    EXPECT_EQ(ui().ComboBox1->count(), 0);

    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_NE(window->statusBar()->currentMessage(), "Aguarde a geração do relatório...");
    EXPECT_EQ(window->qryFicha2.RecNo(), row);
}

}  // namespace
