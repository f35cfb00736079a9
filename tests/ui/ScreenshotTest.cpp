// Renders the splash and every page of the main window to PNG files, to be looked at:
// <build>/screenshots/*.png. It checks only that each picture could be written.
#include <QDir>
#include <QMenu>
#include <QTableView>

#include "tests/support/MainWindowFixture.h"
#include "tests/support/RawDatabase.h"
#include "ui/DeletedCardsDialog.h"
#include "ui/USplash.h"

namespace {

// Creates the folder on every call: mkpath(".") makes the folder itself along with its parents and
// does nothing if it already exists. Its result is not checked here, so a folder that cannot be
// made shows up as a failed save() in the caller. A name used twice overwrites the first picture.
QString shotPath(const QString& name) {
    QDir dir(QStringLiteral(DALVEK_SCREENSHOT_DIR));
    dir.mkpath(QStringLiteral("."));
    return dir.filePath(name + QStringLiteral(".png"));
}

class Screenshots : public testsupport::MainWindowTest {
protected:
    // Each test fills the database first and then calls StartWindow() itself, so the window finds
    // the rows on its first read.
    bool StartsWindow() const override { return false; }
};

TEST_F(Screenshots, SplashAndPages) {
    {
        testsupport::RawDatabase db(folder->DatabaseFile());
        db.Exec("INSERT INTO Info VALUES ('Padaria Pão Quente Ltda.', '22:00:00', '05:00:00')");
        db.InsertCard(1, "José da Silva", "Janeiro");
        db.InsertCard(2, "Maria Aparecida Conceição", "Fevereiro");
        // There is no WHERE, so both cards get the same totals.
        db.Exec("UPDATE FICHA SET T_HDIURNA='176:00:00', T_EXTRA='12:30:00', "
                "T_HNOTURNA='05:15:00', H_MENOR='00:00:00'");
    }
    TfrmSplash* splash = showSplash();
    EXPECT_TRUE(splash->grab().save(shotPath("splash")));
    delete splash;

    // Set before the window starts, so the names are there whenever it asks for them. With the
    // escapes undone, the second begins with two backslashes and has one in the middle.
    fakes.printers.names = {"Epson LX-300 em LPT1:",
                            "\\\\escritorio\\matricial_do_deposito_dos_fundos"};
    StartWindow();
    EXPECT_TRUE(window->grab().save(shotPath("1-informacoes")));
    Click(ui().btnAlterar);
    TypeInto(ui().edtpn1, "2230");
    EXPECT_TRUE(window->grab().save(shotPath("1b-informacoes-alterando")));
    Click(ui().btnCancelar);
    Click(ui().btnec);
    Click(ui().btnCalcF);
    TypeInto(ui().edtnomefunc, QString::fromUtf8("José da Silva"));
    // The month's list, dropped down on entry, with a month typed over it.
    PressEnter();
    // The list may open only after some events have run, so this waits up to two seconds. It is an
    // ASSERT because the keys below go to whatever has the focus.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ui().cbxmes->view()->isVisible(); }, 2000));
    // Selects the text already in the field, so that the typing replaces it.
    QTest::keyClick(Focus(), Qt::Key_A, Qt::ControlModifier);
    TypeText(Focus(), QStringLiteral("Outono 2026"));
    EXPECT_TRUE(window->grab().save(shotPath("2a-mes-digitado")));
    // A dropped-down list is a top-level window of its own, missing from a grab of the main
    // window, so it is grabbed separately.
    EXPECT_TRUE(ui().cbxmes->view()->window()->grab().save(shotPath("2a-mes-lista")));
    QTest::keyClick(Focus(), Qt::Key_Return);
    TypeInto(ui().edtdiaria, "0800");
    // The second period crosses midnight: 18:00 to 23:00 is 5:00 and 23:30 to 03:00 is 3:30,
    // together 8:30, half an hour over the 0800 typed above.
    TypeInto(ui().edte1p, "1800");
    TypeInto(ui().edts1p, "2300");
    TypeInto(ui().edte2p, "2330");
    TypeInto(ui().edts2p, "0300");
    Click(ui().btnecalc);
    EXPECT_TRUE(window->grab().save(shotPath("2-calculos")));
    ui().ComboBox1->showPopup();
    EXPECT_TRUE(ui().ComboBox1->view()->window()->grab().save(shotPath("2b-destinos")));
    ui().ComboBox1->hidePopup();
    Click(ui().BitBtn3);
    EXPECT_TRUE(window->grab().save(shotPath("3-sobre")));
    QTest::mouseMove(ui().Label31, ui().Label31->rect().center());
    EXPECT_TRUE(window->grab().save(shotPath("3b-sobre-dica")));
}

// The list of deleted cards over the calculation page: a card deleted, a clearing, one card
// marked.
TEST_F(Screenshots, DeletedCards) {
    {
        testsupport::RawDatabase db(folder->DatabaseFile());
        db.InsertCard(1, "José da Silva", "Janeiro");
        db.InsertCard(2, "Maria Aparecida Conceição", "Fevereiro");
        db.InsertCard(3, "Antônio Carlos Pereira", "Fevereiro");
    }
    StartWindow();
    Click(ui().btnec);
    // Rows count from zero, so this picks the second of the three.
    ui().DBGrid1->setCurrentIndex(ui().DBGrid1->model()->index(1, 1));
    // Queued before the click, because the question is asked while the click is still being
    // handled.
    fakes.dialogs.AnswerNext(true);
    Click(ui().btnexcluir);
    fakes.dialogs.AnswerNext(true);
    Click(ui().btnzerar);
    auto* menu = ui().DBGrid1->findChild<QMenu*>(QStringLiteral("DBGrid1Menu"));
    // The entry is taken by position, so one added after it in the menu would be triggered
    // instead.
    menu->actions().last()->trigger();
    QApplication::processEvents();
    // Found by object name among the window's children, so it must keep both that name and that
    // parent.
    auto* dialog = window->findChild<TfrmExcluidos*>(QStringLiteral("frmExcluidos"));
    ASSERT_NE(dialog, nullptr);
    auto* list = dialog->findChild<QTableView*>(QStringLiteral("grdExcluidos"));
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Space);
    QApplication::processEvents();
    EXPECT_TRUE(dialog->grab().save(shotPath("4-cartoes-excluidos")));
}

}  // namespace
