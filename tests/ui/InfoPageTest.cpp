// The company information page: its layout, its two looks, starting, saving and cancelling an
// edit of the company row, the night period times and their refusal, and the failures of its
// buttons, on the real window over a real data folder; and the company row edited from two PCs
// at once, on either engine.
#include <QApplication>
#include <QHelpEvent>
#include <QToolTip>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "tests/support/MainWindowFixture.h"
#include "tests/support/RawDatabase.h"
#include "tests/support/pg/EngineFolder.h"
#include "tests/support/pg/PgServer.h"

namespace {

using testsupport::Box;
using testsupport::RawDatabase;

const QString kSaved = QStringLiteral("Informações alteradas com sucesso.");
const QString kEmptyName = QStringLiteral("O campo \"Nome da Empresa\" não pode ficar vazio.");
const QString kAlterFailed =
    QStringLiteral("Código do Erro: CL001I\rErro ao tentar alterar os dados.");
const QString kSaveFailed = QStringLiteral("Código do Erro: CL002I\rErro ao gravar os dados.");
const QString kCancelFailed = QStringLiteral("Código do Erro: CL003I\rErro tentar cancelar.");
const QString kExitRefused = QStringLiteral(
    "Código do Erro: CL654S\rErro ao finalizar o sistema: \r1 - Finalize os calculos ;\r2 - "
    "Finalize a atualização das informações básicas.");

// The company row as stored, read beside the engine.
struct StoredInfo {
    std::optional<std::string> nome, das, as;
    bool operator==(const StoredInfo&) const = default;
};

class InfoPage : public testsupport::MainWindowTest {
  protected:
    RawDatabase Raw() const { return RawDatabase(folder->DatabaseFile()); }

    std::int64_t InfoRows() const { return *Raw().Int("SELECT COUNT(*) FROM Info"); }

    // All empty when Info has no row; InfoRows tells the two apart.
    StoredInfo Stored() const {
        if (InfoRows() == 0) {
            return {};
        }
        RawDatabase db = Raw();
        return {db.Text("SELECT Nome_Empresa FROM Info"), db.Text("SELECT P_Noturno1 FROM Info"),
                db.Text("SELECT P_Noturno2 FROM Info")};
    }

    void StoreCompany(const std::string& nome, const std::string& das, const std::string& as) {
        RawDatabase db = Raw();
        db.Exec("INSERT INTO Info VALUES ('" + nome + "', '" + das + "', '" + as + "')");
    }

    // Opens the window again, so that it reads a row stored beside it.
    void Restart() {
        CloseWindow();
        StartWindow();
        fakes.dialogs.Clear();
    }

    // Empties the edit and types the text, as the operator would.
    void Retype(QLineEdit* edit, const QString& text) {
        edit->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Backspace);
        TypeText(edit, text);
        QApplication::processEvents();
    }

    // Waits for the box that the check of a left edit opens once the focus has settled.
    void WaitForBox() {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !fakes.dialogs.shown.empty(); }, 5000));
    }

    QStringList Edits() const {
        return {ui().edtnomeemp->text(), ui().edtpn1->text(), ui().edtpn2->text()};
    }

    void ExpectViewingLook() const {
        EXPECT_FALSE(ui().Panel3->isEnabled());
        EXPECT_FALSE(ui().edtnomeemp->isEnabled());
        EXPECT_FALSE(ui().edtpn1->isEnabled());
        EXPECT_FALSE(ui().edtpn2->isEnabled());
        EXPECT_TRUE(ui().btnAlterar->isEnabled());
        EXPECT_FALSE(ui().btnSalvar->isEnabled());
        EXPECT_FALSE(ui().btnCancelar->isEnabled());
        EXPECT_EQ(Focus(), ui().btnAlterar);
    }

    void ExpectEditingLook() const {
        EXPECT_TRUE(ui().Panel3->isEnabled());
        EXPECT_TRUE(ui().edtnomeemp->isEnabled());
        EXPECT_FALSE(ui().btnAlterar->isEnabled());
        EXPECT_TRUE(ui().btnSalvar->isEnabled());
        EXPECT_TRUE(ui().btnCancelar->isEnabled());
    }

    bool Pending() const { return window->qryInfo.Pending(); }
};

TEST_F(InfoPage, MatchesItsLayout) {
    EXPECT_EQ(ui().Panel2->geometry(), ui().tbsinfo->rect());
    EXPECT_EQ(ui().Panel2->frameShadow(), QFrame::Sunken);
    EXPECT_EQ(ui().Panel3->geometry(), QRect(8, 8, 481, 137));
    EXPECT_EQ(ui().Panel3->frameShadow(), QFrame::Sunken);
    EXPECT_EQ(ui().Panel4->pos(), QPoint(8, 152));
    EXPECT_EQ(ui().Panel4->frameShadow(), QFrame::Sunken);
    // Sized to its buttons: the rightmost one ends where the panel's bevel begins.
    EXPECT_EQ(ui().Panel4->size(), QSize(ui().btnCancelar->geometry().right() + 1 + 2, 29));

    // The panel is in the light 3-D colour: between the button face and its highlight.
    const QColor face = window->palette().color(QPalette::Button);
    const QColor light = window->palette().color(QPalette::Light);
    const QColor panel = ui().Panel2->palette().color(QPalette::Window);
    EXPECT_TRUE(ui().Panel2->autoFillBackground());
    EXPECT_GE(panel.lightness(), face.lightness());
    EXPECT_LE(panel.lightness(), light.lightness());

    const QColor blue(0, 0, 0xFF);
    struct LabelRow {
        QLabel* label;
        const char* text;
        QPoint pos;
    };
    for (const LabelRow& l : {LabelRow{ui().Label5, "Nome da Empresa:", {8, 16}},
                              {ui().Label6, "Periodo Noturno:", {8, 56}},
                              {ui().Label8, "Das:", {24, 80}},
                              {ui().Label7, "as:", {136, 80}}}) {
        SCOPED_TRACE(l.text);
        EXPECT_EQ(l.label->parentWidget(), ui().Panel3);
        EXPECT_EQ(l.label->text(), QString::fromUtf8(l.text));
        EXPECT_EQ(l.label->pos(), l.pos);
        EXPECT_EQ(l.label->font().pixelSize(), 11);
        EXPECT_TRUE(l.label->font().bold());
        EXPECT_FALSE(l.label->font().italic());
        EXPECT_EQ(l.label->palette().color(QPalette::WindowText), blue);
        // The whole text fits in the label.
        EXPECT_LE(l.label->fontMetrics().horizontalAdvance(l.label->text()), l.label->width());
    }

    struct EditRow {
        QLineEdit* edit;
        QRect geometry;
        QString mask;
    };
    for (const EditRow& e : {EditRow{ui().edtnomeemp, {120, 8, 356, 21}, {}},
                             {ui().edtpn1, {56, 72, 64, 21}, "##:##;_"},
                             {ui().edtpn2, {160, 72, 64, 21}, "##:##;_"}}) {
        SCOPED_TRACE(e.edit->objectName().toStdString());
        EXPECT_EQ(e.edit->parentWidget(), ui().Panel3);
        EXPECT_EQ(e.edit->geometry(), e.geometry);
        EXPECT_EQ(e.edit->inputMask(), e.mask);
    }
    EXPECT_EQ(ui().edtnomeemp->maxLength(), 60);

    const QColor maroon(0x80, 0, 0);
    struct ButtonRow {
        QPushButton* button;
        const char* caption;
        QRect geometry;
        const char* tip;
        const char* status;
    };
    for (const ButtonRow& b :
         {ButtonRow{ui().btnAlterar,
                    "&Alterar",
                    {2, 2, 95, 25},
                    "Alterar",
                    "Alterar informações básicas"},
          {ui().btnSalvar, "&Salvar", {178, 2, 95, 25}, "Salvar", "Salvar informações básicas"},
          {ui().btnCancelar,
           "&Cancelar",
           {386, 2, 95, 25},
           "Cancelar",
           "Cancelar informações básicas"}}) {
        SCOPED_TRACE(b.caption);
        EXPECT_EQ(b.button->parentWidget(), ui().Panel4);
        EXPECT_EQ(b.button->text(), QString::fromUtf8(b.caption));
        EXPECT_EQ(b.button->geometry(), b.geometry);
        EXPECT_EQ(b.button->toolTip(), QString::fromUtf8(b.tip));
        EXPECT_EQ(b.button->statusTip(), QString::fromUtf8(b.status));
        EXPECT_EQ(b.button->cursor().shape(), Qt::PointingHandCursor);
        EXPECT_EQ(b.button->font().family(), "Garamond");
        EXPECT_EQ(b.button->font().pixelSize(), 13);
        EXPECT_FALSE(b.button->font().bold());
        EXPECT_EQ(b.button->palette().color(QPalette::Active, QPalette::ButtonText), maroon);
        // A disabled button looks disabled.
        EXPECT_NE(b.button->palette().color(QPalette::Disabled, QPalette::ButtonText), maroon);
        EXPECT_FALSE(b.button->icon().isNull());
    }

    // The page's controls without a hint of their own show the page's.
    for (QWidget* w : {static_cast<QWidget*>(ui().Label5), static_cast<QWidget*>(ui().Panel3)}) {
        QHelpEvent help(QEvent::ToolTip, w->rect().center(), w->mapToGlobal(w->rect().center()));
        QApplication::sendEvent(w, &help);
        EXPECT_EQ(QToolTip::text(), "Informações Básicas") << w->objectName().toStdString();
        QToolTip::hideText();
    }
}

class InfoPageWithPrinter : public InfoPage {
  protected:
    bool StartsWindow() const override { return false; }
};

TEST_F(InfoPageWithPrinter, TheFirstSaveCreatesTheCompanyRowThatHeadsThePrintout) {
    fakes.printers.names = {"Epson LX-300 em LPT1:"};
    Raw().InsertCard(1, "José da Silva", "Janeiro");
    StartWindow();
    ASSERT_EQ(InfoRows(), 0);
    ExpectViewingLook();
    EXPECT_EQ(Edits(), QStringList({"", ":", ":"}));

    Click(ui().btnAlterar);
    EXPECT_EQ(window->qryInfo.State(), data::DataSetState::Insert);
    ExpectEditingLook();
    EXPECT_EQ(Focus(), ui().edtnomeemp);

    TypeText(ui().edtnomeemp, "Padaria Pão Quente");
    // The confirmation comes once the row is written, before the page changes.
    std::optional<std::int64_t> rowsWhenConfirmed;
    QWidget* pageWhenConfirmed = nullptr;
    fakes.dialogs.whileShown = [&](const Box&) {
        rowsWhenConfirmed = InfoRows();
        pageWhenConfirmed = ui().pgctl->currentWidget();
    };
    Click(ui().btnSalvar);
    fakes.dialogs.whileShown = nullptr;
    ASSERT_EQ(fakes.dialogs.shown.size(), 1u);
    EXPECT_EQ(fakes.dialogs.shown[0].kind, Box::Message);
    EXPECT_EQ(fakes.dialogs.shown[0].title, "Sistema Dalvek");
    EXPECT_EQ(fakes.dialogs.shown[0].text, kSaved);
    EXPECT_EQ(rowsWhenConfirmed, 1);
    EXPECT_EQ(pageWhenConfirmed, ui().tbsinfo);
    fakes.dialogs.Clear();

    EXPECT_EQ(InfoRows(), 1);
    EXPECT_EQ(Stored(), (StoredInfo{"Padaria Pão Quente", std::nullopt, std::nullopt}));
    EXPECT_EQ(window->qryInfo.State(), data::DataSetState::Browse);
    EXPECT_EQ(ui().pgctl->currentWidget(), ui().tbsCalculo);
    EXPECT_FALSE(ui().btnec->isEnabled());

    fakes.dialogs.AnswerNext(true);
    Click(ui().btnimprimir);
    EXPECT_EQ(fakes.destinations.opened, std::vector<std::string>{"LPT1"});
    const std::string firstLine = std::string(46, ' ') + "Padaria P\xE3o Quente\r\n";
    EXPECT_EQ(fakes.destinations.written.substr(0, firstLine.size()), firstLine);

    // A second save edits the one row instead of adding another.
    Click(ui().btnminfo);
    Click(ui().btnAlterar);
    EXPECT_EQ(window->qryInfo.State(), data::DataSetState::Edit);
    Retype(ui().edtnomeemp, "Padaria Pão Quente Ltda.");
    Click(ui().btnSalvar);
    EXPECT_EQ(InfoRows(), 1);
    EXPECT_EQ(Stored().nome, "Padaria Pão Quente Ltda.");
}

TEST_F(InfoPage, SavingNeedsANameButBlanksAreOne) {
    struct Case {
        const char* what;
        std::optional<std::string> stored;  // the company row before, if any
        const char* typed;
        bool refused;
    };
    const Case cases[] = {
        {"no row, nothing typed", std::nullopt, "", true},
        {"a stored name emptied", "ACME", "", true},
        {"one blank on an empty table", std::nullopt, " ", false},
        {"blanks over a stored name", "ACME", "   ", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Raw().Exec("DELETE FROM Info");
        if (c.stored) {
            StoreCompany(*c.stored, "22:00:00", "05:00:00");
        }
        Restart();
        const StoredInfo before = Stored();

        Click(ui().btnAlterar);
        Retype(ui().edtnomeemp, QString::fromUtf8(c.typed));
        Click(ui().btnSalvar);

        if (c.refused) {
            ASSERT_EQ(fakes.dialogs.shown.size(), 1u);
            EXPECT_EQ(fakes.dialogs.shown[0].kind, Box::Message);
            EXPECT_EQ(fakes.dialogs.shown[0].text, kEmptyName);
            EXPECT_EQ(Focus(), ui().edtnomeemp);
            EXPECT_TRUE(Pending());
            ExpectEditingLook();
            EXPECT_EQ(ui().pgctl->currentWidget(), ui().tbsinfo);
            EXPECT_EQ(Stored(), before);
            EXPECT_EQ(InfoRows(), c.stored ? 1 : 0);
        } else {
            EXPECT_EQ(fakes.dialogs.TakeTexts(), QStringList{kSaved});
            EXPECT_FALSE(Pending());
            EXPECT_EQ(InfoRows(), 1);
            EXPECT_EQ(Stored().nome, c.typed);
            EXPECT_EQ(ui().pgctl->currentWidget(), ui().tbsCalculo);
        }
        fakes.dialogs.Clear();
    }
}

TEST_F(InfoPage, CancelShowsTheStoredValuesAgainWithoutAMessage) {
    struct Case {
        const char* what;
        std::optional<StoredInfo> stored;
        QStringList shownAfter;
    };
    const Case cases[] = {
        {"a stored row", StoredInfo{"ACME", "22:00:00", "05:00:00"}, {"ACME", "22:00", "05:00"}},
        {"an empty table", std::nullopt, {"", ":", ":"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Raw().Exec("DELETE FROM Info");
        if (c.stored) {
            StoreCompany(*c.stored->nome, *c.stored->das, *c.stored->as);
        }
        Restart();
        EXPECT_EQ(Edits(), c.shownAfter);

        Click(ui().btnAlterar);
        Retype(ui().edtnomeemp, "Outra Empresa");
        TypeInto(ui().edtpn1, "2330");
        TypeInto(ui().edtpn2, "0415");
        Click(ui().btnCancelar);

        EXPECT_TRUE(fakes.dialogs.shown.empty());
        EXPECT_FALSE(Pending());
        EXPECT_EQ(Edits(), c.shownAfter);
        ExpectViewingLook();
        EXPECT_EQ(ui().pgctl->currentWidget(), ui().tbsinfo);
        EXPECT_EQ(InfoRows(), c.stored ? 1 : 0);
        if (c.stored) {
            EXPECT_EQ(Stored(), *c.stored);
        }
        // The typed values are gone for good: a new edit starts from the stored ones.
        Click(ui().btnAlterar);
        EXPECT_EQ(Edits(), c.shownAfter);
        Click(ui().btnCancelar);
    }
}

TEST_F(InfoPage, AnEditLeftOnAnotherPageWaitsAndResumes) {
    StoreCompany("ACME", "22:00:00", "05:00:00");
    Restart();
    struct Way {
        const char* what;
        bool byTab;
    };
    for (const Way& w : {Way{"by the tabs", true}, Way{"by the top buttons", false}}) {
        SCOPED_TRACE(w.what);
        Click(ui().btnAlterar);
        Retype(ui().edtnomeemp, "Nova Empresa");
        TypeInto(ui().edtpn1, "2330");
        w.byTab ? ClickTab(ui().tbsCalculo) : Click(ui().btnec);
        ASSERT_EQ(ui().pgctl->currentWidget(), ui().tbsCalculo);
        EXPECT_TRUE(Pending());

        Click(ui().btnsair);
        ASSERT_TRUE(window);
        EXPECT_EQ(fakes.dialogs.TakeTexts(), QStringList{kExitRefused});
        EXPECT_TRUE(Pending());

        w.byTab ? ClickTab(ui().tbsinfo) : Click(ui().btnminfo);
        ASSERT_EQ(ui().pgctl->currentWidget(), ui().tbsinfo);
        ExpectViewingLook();
        EXPECT_TRUE(Pending());
        EXPECT_EQ(Edits(), QStringList({"Nova Empresa", "23:30", "05:00"}));

        Click(ui().btnAlterar);
        ExpectEditingLook();
        EXPECT_EQ(Focus(), ui().edtnomeemp);
        EXPECT_EQ(Edits(), QStringList({"Nova Empresa", "23:30", "05:00"}));
        EXPECT_EQ(Stored(), (StoredInfo{"ACME", "22:00:00", "05:00:00"}));
        EXPECT_TRUE(fakes.dialogs.shown.empty());

        Click(ui().btnCancelar);
        EXPECT_EQ(Edits(), QStringList({"ACME", "22:00", "05:00"}));
    }
    // Once it is saved, leaving is allowed again.
    Click(ui().btnAlterar);
    Retype(ui().edtnomeemp, "Nova Empresa");
    Click(ui().btnec);
    Click(ui().btnminfo);
    Click(ui().btnAlterar);
    Click(ui().btnSalvar);
    EXPECT_EQ(fakes.dialogs.TakeTexts(), QStringList{kSaved});
    EXPECT_EQ(Stored().nome, "Nova Empresa");
    Click(ui().btnsair);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window);
}

TEST_F(InfoPage, TheNightPeriodIsStoredAndShownAsTyped) {
    Click(ui().btnAlterar);
    QTest::keyClicks(ui().edtnomeemp, "ACME");
    TypeInto(ui().edtpn1, "2200");
    TypeInto(ui().edtpn2, "0500");
    EXPECT_EQ(Edits(), QStringList({"ACME", "22:00", "05:00"}));
    Click(ui().btnSalvar);
    EXPECT_EQ(fakes.dialogs.TakeTexts(), QStringList{kSaved});
    EXPECT_EQ(Stored(), (StoredInfo{"ACME", "22:00:00", "05:00:00"}));
    EXPECT_EQ(*Raw().Text("SELECT typeof(P_Noturno1) || typeof(P_Noturno2) FROM Info"), "texttext");

    Click(ui().btnminfo);
    EXPECT_EQ(Edits(), QStringList({"ACME", "22:00", "05:00"}));
    Restart();
    EXPECT_EQ(Edits(), QStringList({"ACME", "22:00", "05:00"}));

    // Emptying a time clears it.
    Click(ui().btnAlterar);
    ui().edtpn2->setFocus();
    QTest::keyClick(ui().edtpn2, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(ui().edtpn2, Qt::Key_Delete);
    Click(ui().btnSalvar);
    EXPECT_EQ(Stored(), (StoredInfo{"ACME", "22:00:00", std::nullopt}));
}

TEST_F(InfoPage, AnInvalidTimeIsRefusedWhenItsEditIsLeft) {
    StoreCompany("ACME", "22:00:00", "05:00:00");
    Restart();
    for (QLineEdit* edit :
         {static_cast<QLineEdit*>(ui().edtpn1), static_cast<QLineEdit*>(ui().edtpn2)}) {
        SCOPED_TRACE(edit->objectName().toStdString());
        Click(ui().btnAlterar);
        TypeInto(edit, "2500");
        QTest::keyClick(edit, Qt::Key_Tab);
        WaitForBox();
        QApplication::processEvents();
        ASSERT_EQ(fakes.dialogs.shown.size(), 1u);
        const Box box = fakes.dialogs.shown[0];
        EXPECT_EQ(box.kind, Box::Failure);
        EXPECT_EQ(box.title, "Sistema Dalvek");
        EXPECT_EQ(box.text, QString::fromUtf8("'25:00' não é uma hora válida para o campo ") +
                                QString::fromUtf8(edit == ui().edtpn1 ? "P_Noturno1." : "P_Noturno2."));
        EXPECT_EQ(Focus(), edit);
        EXPECT_EQ(edit->selectedText(), "25:00");
        EXPECT_TRUE(Pending());
        ExpectEditingLook();
        fakes.dialogs.Clear();

        // Corrected, it is taken and saved.
        QTest::keyClicks(edit, "2345");
        QTest::keyClick(edit, Qt::Key_Tab);
        QApplication::processEvents();
        EXPECT_TRUE(fakes.dialogs.shown.empty());
        Click(ui().btnSalvar);
        EXPECT_EQ(fakes.dialogs.TakeTexts(), QStringList{kSaved});
        EXPECT_EQ(edit == ui().edtpn1 ? Stored().das : Stored().as, "23:45:00");
        Click(ui().btnminfo);
    }
}

TEST_F(InfoPage, TheKeyboardGoesThroughTheFieldsAndThenTheButtons) {
    Click(ui().btnAlterar);
    QTest::keyClicks(ui().edtnomeemp, "ACME");
    const QWidget* order[] = {ui().edtpn1, ui().edtpn2, ui().btnSalvar, ui().btnCancelar};
    for (const QWidget* next : order) {
        QTest::keyClick(Focus(), Qt::Key_Tab);
        QApplication::processEvents();
        EXPECT_EQ(Focus(), next) << Focus()->objectName().toStdString();
    }
    // Space on the focused "Cancelar" clicks it.
    QTest::keyClick(Focus(), Qt::Key_Space);
    QApplication::processEvents();
    EXPECT_FALSE(Pending());
    ExpectViewingLook();
}

TEST_F(InfoPage, SwitchingToAnotherWindowIsNotLeavingTheEdit) {
    Click(ui().btnAlterar);
    TypeInto(ui().edtpn1, "2500");
    ASSERT_EQ(Focus(), ui().edtpn1);

    // The operator turns to another program's window and comes back.
    QWidget other;
    other.setWindowTitle(QStringLiteral("outro programa"));
    other.show();
    QApplication::setActiveWindow(&other);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    QApplication::processEvents();
    EXPECT_TRUE(fakes.dialogs.shown.empty());
    other.hide();
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QApplication::processEvents();
    EXPECT_TRUE(fakes.dialogs.shown.empty());
    EXPECT_EQ(Focus(), ui().edtpn1);

    // Leaving the edit itself still refuses the time.
    QTest::keyClick(ui().edtpn1, Qt::Key_Tab);
    WaitForBox();
    EXPECT_EQ(fakes.dialogs.shown.size(), 1u);
    EXPECT_EQ(Focus(), ui().edtpn1);
}

TEST_F(InfoPage, SavingWithAnInvalidTimeStillInItsEditFailsWithItsCode) {
    Click(ui().btnAlterar);
    QTest::keyClicks(ui().edtnomeemp, "ACME");
    TypeInto(ui().edtpn1, "2200");
    TypeInto(ui().edtpn2, "2500");
    // A click that leaves the focus in the edit, as a button's own accelerator gives it (the
    // letters of "&Salvar" and "&Cancelar" are shared with other captions of the window, so
    // Alt+S and Alt+C do not reach these buttons alone): the save itself takes the value.
    ui().btnSalvar->click();
    QApplication::processEvents();
    EXPECT_EQ(fakes.dialogs.TakeTexts(), QStringList{kSaveFailed});
    EXPECT_EQ(Focus(), ui().edtpn2);
    EXPECT_EQ(ui().edtpn2->selectedText(), "25:00");
    EXPECT_TRUE(Pending());
    ExpectEditingLook();
    EXPECT_EQ(ui().pgctl->currentWidget(), ui().tbsinfo);
    EXPECT_EQ(InfoRows(), 0);

    // Cancelling from the same edit drops it all.
    ui().btnCancelar->click();
    QApplication::processEvents();
    EXPECT_TRUE(fakes.dialogs.shown.empty());
    EXPECT_EQ(InfoRows(), 0);
    ExpectViewingLook();
}

TEST_F(InfoPage, AFailedWriteKeepsTheEditForAnotherTry) {
    StoreCompany("ACME", "22:00:00", "05:00:00");
    Restart();
    Click(ui().btnAlterar);
    Retype(ui().edtnomeemp, "Nova Empresa");
    {
        RawDatabase other = Raw();
        other.Exec("BEGIN EXCLUSIVE");  // another program holds the data file
        Click(ui().btnSalvar);
        EXPECT_EQ(fakes.dialogs.TakeTexts(), QStringList{kSaveFailed});
        EXPECT_TRUE(Pending());
        ExpectEditingLook();
        EXPECT_EQ(ui().pgctl->currentWidget(), ui().tbsinfo);
        other.Exec("ROLLBACK");
    }
    EXPECT_EQ(Stored().nome, "ACME");
    EXPECT_EQ(ui().edtnomeemp->text(), "Nova Empresa");
    Click(ui().btnSalvar);
    EXPECT_EQ(fakes.dialogs.TakeTexts(), QStringList{kSaved});
    EXPECT_EQ(Stored().nome, "Nova Empresa");
    EXPECT_EQ(ui().pgctl->currentWidget(), ui().tbsCalculo);
}

class InfoPageWithoutTable : public InfoPage {
  protected:
    bool StartsWindow() const override { return false; }
};

TEST_F(InfoPageWithoutTable, AlterAndCancelReportTheirCodes) {
    Raw().Exec("DROP TABLE Info");
    StartWindow();
    fakes.dialogs.Clear();  // the show steps' failures, which the frame's tests look at
    Click(ui().btnAlterar);
    EXPECT_EQ(fakes.dialogs.TakeTexts(), QStringList{kAlterFailed});
    EXPECT_FALSE(window->qryInfo.Active());
    Click(ui().btnCancelar);
    EXPECT_EQ(fakes.dialogs.TakeTexts(), QStringList{kCancelFailed});
}

// Another PC of the office: a window of its own, in a session of its own, over the same data
// folder (its database file, or the server its servidor.conf names), on the company page.
class OtherPc {
  public:
    explicit OtherPc(const testsupport::TempDataFolder& folder)
        : session_(folder.AliasFile()), services_(fakes.Get()) {
        window = new Tfrmprincipal(services_, session_);
        window->show();
        QApplication::processEvents();
    }
    ~OtherPc() {
        window->qryInfo.Cancel();
        window->close();
        delete window.data();
        session_.Close();
    }
    Ui::Tfrmprincipal& ui() const { return *window->Form(); }

    testsupport::FakePlatform fakes;
    QPointer<Tfrmprincipal> window;

  private:
    data::Session session_;
    platform::Platform services_;
};

// Two PCs at the company page, on the SQLite file or on a server: this test's window (A) and
// another PC's (B).
class CompanyRowOnTwoPcs : public InfoPage,
                           public ::testing::WithParamInterface<testsupport::Engine> {
  protected:
    bool StartsWindow() const override { return false; }

    void SetUp() override {
        if (GetParam() == testsupport::Engine::Server) {
            server = std::make_unique<testsupport::PgServer>();
            conninfo = testsupport::putTablesOnServer(*server, folder->DataFolder());
            std::filesystem::remove(folder->DatabaseFile());
        }
        tables = testsupport::openStoredTables(folder->DatabaseFile(), conninfo);
    }
    void TearDown() override {
        other.reset();
        InfoPage::TearDown();
    }

    void StartBoth() {
        StartWindow();
        fakes.dialogs.Clear();
        other = std::make_unique<OtherPc>(*folder);
    }
    // The window the operator works in next.
    static void On(QWidget* w) {
        QApplication::setActiveWindow(w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
        QApplication::processEvents();
    }

    // How many company rows are stored, and the name of the one when there is one.
    std::string CompanyRows() const {
        const auto rows = tables->Int("SELECT COUNT(*) FROM Info");
        return std::to_string(rows.value_or(-1)) +
               (rows == 1 ? " " + tables->Text("SELECT Nome_Empresa FROM Info").value_or("-") : "");
    }

    std::unique_ptr<testsupport::PgServer> server;
    std::string conninfo;
    std::unique_ptr<testsupport::StoredTables> tables;
    std::unique_ptr<OtherPc> other;
};

// The office's first day: both PCs found Info empty and each starts the company row. The first
// save stores it; the second is refused as a change made meanwhile is, and Info keeps one row.
TEST_P(CompanyRowOnTwoPcs, OnAnEmptyTableOnlyTheFirstSaveStoresTheRecord) {
    StartBoth();
    On(other->window);
    Click(other->ui().btnAlterar);
    Retype(other->ui().edtnomeemp, "Padaria do B");
    On(window);
    Click(ui().btnAlterar);
    Retype(ui().edtnomeemp, "Padaria do A");
    Click(ui().btnSalvar);
    EXPECT_EQ(fakes.dialogs.TakeTexts(), QStringList{kSaved});
    EXPECT_EQ(CompanyRows(), "1 Padaria do A");

    On(other->window);
    Click(other->ui().btnSalvar);
    EXPECT_EQ(other->fakes.dialogs.TakeTexts(), QStringList{kSaveFailed});
    EXPECT_EQ(CompanyRows(), "1 Padaria do A");
    EXPECT_TRUE(other->window->qryInfo.Pending());
    EXPECT_TRUE(other->ui().btnSalvar->isEnabled());
    EXPECT_FALSE(other->ui().btnAlterar->isEnabled());
    EXPECT_EQ(other->ui().edtnomeemp->text(), "Padaria do B");
}

// B's save is refused because A stored the record meanwhile (A changed it, or both found Info
// empty): B stays editing with what it typed, and the refusal is not for good. "Cancelar" and
// the page shown again give the record as stored now, and the next save is checked against it,
// so B's next "Salvar" is stored, over A's, in the one row.
TEST_P(CompanyRowOnTwoPcs, ARefusedSaveIsCheckedAgainstTheRecordAsStoredNow) {
    const struct {
        const char* what;
        bool stored;  // whether the record was there when both read it
    } cases[] = {
        {"both found Info empty", false},
        {"A changed the record", true},
    };
    enum class Then { Cancel, SaveAgain };
    for (const auto& c : cases) {
        for (const Then then : {Then::Cancel, Then::SaveAgain}) {
            SCOPED_TRACE(std::string(c.what) +
                         (then == Then::Cancel ? ", then Cancelar" : ", then Salvar again"));
            other.reset();
            CloseWindow();
            tables->Exec("DELETE FROM Info");
            if (c.stored) {
                tables->Exec("INSERT INTO Info (Nome_Empresa) VALUES ('ACME')");
            }
            StartBoth();
            On(other->window);
            Click(other->ui().btnAlterar);
            Retype(other->ui().edtnomeemp, "Padaria do B");
            On(window);
            Click(ui().btnAlterar);
            Retype(ui().edtnomeemp, "Padaria do A");
            Click(ui().btnSalvar);
            EXPECT_EQ(fakes.dialogs.TakeTexts(), QStringList{kSaved});

            On(other->window);
            Click(other->ui().btnSalvar);
            EXPECT_EQ(other->fakes.dialogs.TakeTexts(), QStringList{kSaveFailed});
            EXPECT_EQ(CompanyRows(), "1 Padaria do A");
            EXPECT_TRUE(other->window->qryInfo.Pending());
            EXPECT_TRUE(other->ui().btnSalvar->isEnabled());
            EXPECT_EQ(other->ui().edtnomeemp->text(), "Padaria do B");

            if (then == Then::Cancel) {
                Click(other->ui().btnCancelar);
                EXPECT_TRUE(other->fakes.dialogs.shown.empty());
                EXPECT_FALSE(other->window->qryInfo.Pending());
                EXPECT_EQ(other->ui().edtnomeemp->text(), "Padaria do A");
                Click(other->ui().btnec);
                Click(other->ui().btnminfo);
                EXPECT_EQ(other->ui().edtnomeemp->text(), "Padaria do A");
                Click(other->ui().btnAlterar);
                EXPECT_EQ(other->ui().edtnomeemp->text(), "Padaria do A");
                Retype(other->ui().edtnomeemp, "Padaria do B");
            }
            Click(other->ui().btnSalvar);
            EXPECT_EQ(other->fakes.dialogs.TakeTexts(), QStringList{kSaved});
            EXPECT_FALSE(other->window->qryInfo.Pending());
            EXPECT_EQ(CompanyRows(), "1 Padaria do B");
        }
    }
}

// A saved the night period while B changed the name of the record both read: B's save is
// refused, B's page shows the night period A stored under the name B typed, and B's next save
// stores both. With nobody else writing, saves go through, an emptied night period too.
TEST_P(CompanyRowOnTwoPcs, ARefusedSaveKeepsWhatWasTypedOverTheOtherPcsChange) {
    const auto stored = [&] {
        return tables->Text(
            "SELECT Nome_Empresa || ' ' || COALESCE(CAST(P_Noturno1 AS TEXT), "
            "'-') || ' ' || COALESCE(CAST(P_Noturno2 AS TEXT), '-') FROM Info");
    };
    tables->Exec("INSERT INTO Info (Nome_Empresa) VALUES ('ACME')");
    StartBoth();
    On(other->window);
    Click(other->ui().btnAlterar);
    Retype(other->ui().edtnomeemp, "Padaria do B");
    On(window);
    Click(ui().btnAlterar);
    TypeInto(ui().edtpn1, "2200");
    TypeInto(ui().edtpn2, "0500");
    Click(ui().btnSalvar);
    EXPECT_EQ(fakes.dialogs.TakeTexts(), QStringList{kSaved});
    EXPECT_EQ(stored(), "ACME 22:00:00 05:00:00");

    On(other->window);
    Click(other->ui().btnSalvar);
    EXPECT_EQ(other->fakes.dialogs.TakeTexts(), QStringList{kSaveFailed});
    EXPECT_EQ(stored(), "ACME 22:00:00 05:00:00");
    EXPECT_TRUE(other->window->qryInfo.Pending());
    EXPECT_EQ((QStringList{other->ui().edtnomeemp->text(), other->ui().edtpn1->text(),
                           other->ui().edtpn2->text()}),
              QStringList({"Padaria do B", "22:00", "05:00"}));
    Click(other->ui().btnSalvar);
    EXPECT_EQ(other->fakes.dialogs.TakeTexts(), QStringList{kSaved});
    EXPECT_EQ(stored(), "Padaria do B 22:00:00 05:00:00");

    Click(other->ui().btnminfo);
    Click(other->ui().btnAlterar);
    other->ui().edtpn2->setFocus();
    QTest::keyClick(other->ui().edtpn2, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(other->ui().edtpn2, Qt::Key_Delete);
    Click(other->ui().btnSalvar);
    EXPECT_EQ(other->fakes.dialogs.TakeTexts(), QStringList{kSaved});
    EXPECT_EQ(stored(), "Padaria do B 22:00:00 -");
    Click(other->ui().btnminfo);
    Click(other->ui().btnAlterar);
    Retype(other->ui().edtnomeemp, "Padaria Nova");
    Click(other->ui().btnSalvar);
    EXPECT_EQ(other->fakes.dialogs.TakeTexts(), QStringList{kSaved});
    EXPECT_EQ(stored(), "Padaria Nova 22:00:00 -");
}

INSTANTIATE_TEST_SUITE_P(Engines, CompanyRowOnTwoPcs,
                         ::testing::Values(testsupport::Engine::Sqlite,
                                           testsupport::Engine::Server),
                         [](const auto& info) { return testsupport::engineName(info.param); });

}  // namespace
