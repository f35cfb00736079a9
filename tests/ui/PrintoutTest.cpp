// "&Imprimir Fichas" through the real window: every stored card printed to the queues of a real
// CUPS scheduler as one job, compared byte for byte with the golden printout on a raw queue and
// read back from the pages on a queue with a PostScript driver.
#include <QApplication>
#include <QImage>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "TestCards.h"
#include "cupsd/GenericPpd.h"
#include "tests/support/Files.h"
#include "tests/support/PdfTools.h"
#include "tests/support/RawDatabase.h"
#include "tests/support/StandardError.h"
#include "tests/ui/CupsWindow.h"
#include "tests/ui/StoredCards.h"

namespace {

using testsupport::Box;
using testsupport::RawDatabase;

const QString kQuestion = QStringLiteral(
    "Esta opção imprimi a Ficha dos \rfuncionários em uma impressora matricial.\rVerifique se a "
    "impressora está com a opção\rcondensado ligado.\rDeseja Continuar ...");
const QString kWaiting = QStringLiteral("Aguarde a geração do relatório...");
const QString kPrinterError = QStringLiteral("Código do Erro: CL045IM\rErro na impressora.");

// The job of the real opener, which counts the writes that went through, runs the test's step
// before write n (from 1) and before the closing, and notes a failure on its way out.
class WatchedJob final : public print::Destination {
public:
    WatchedJob(std::unique_ptr<print::Destination> real, std::function<void(int)>& beforeWrite,
               std::function<void()>& beforeClose, std::vector<std::string>& failures, int& writes)
        : real_(std::move(real)),
          beforeWrite_(beforeWrite),
          beforeClose_(beforeClose),
          failures_(failures),
          writes_(writes) {}

    print::DocumentKind Kind() const override { return real_->Kind(); }
    void Write(std::string_view bytes) override {
        if (beforeWrite_) {
            beforeWrite_(writes_ + 1);
        }
        watch([&] { real_->Write(bytes); });
        ++writes_;
    }
    void Close() override {
        if (beforeClose_) {
            beforeClose_();
        }
        watch([&] { real_->Close(); });
    }

private:
    void watch(const std::function<void()>& call) {
        try {
            call();
        } catch (const std::exception& e) {
            failures_.push_back(e.what());
            throw;
        }
    }

    std::unique_ptr<print::Destination> real_;
    std::function<void(int)>& beforeWrite_;
    std::function<void()>& beforeClose_;
    std::vector<std::string>& failures_;
    int& writes_;
};

// Stands between the window and the real CUPS opener: runs the test's step before each open,
// and hands every job on, watched.
class WatchingOpener final : public print::DestinationOpener {
public:
    explicit WatchingOpener(print::DestinationOpener& real) : real_(real) {}

    std::unique_ptr<print::Destination> Open(const std::string& name) override {
        ++opens;
        if (beforeOpen) {
            beforeOpen();
        }
        return std::make_unique<WatchedJob>(real_.Open(name), beforeWrite, beforeClose, failures,
                                            writes);
    }

    std::function<void()> beforeOpen;
    std::function<void(int)> beforeWrite;
    std::function<void()> beforeClose;
    std::vector<std::string> failures;
    int opens = 0;
    int writes = 0;  // that went through

private:
    print::DestinationOpener& real_;
};

class Printout : public testsupport::CupsWindowTest {
protected:
    explicit Printout(testsupport::CupsScheduler::Options options = {})
        : CupsWindowTest(options) {}

    // What the operator would have seen when the job was opened.
    struct Seen {
        bool busyCursor;
        QString status;
        bool statusOnScreen;
        int cardRow;  // the current row of qryFicha2
    };

    // Whether the screen shows the status bar as it is now: what the window last put on the
    // screen there equals the status bar drawn afresh.
    bool StatusBarOnScreen() const {
        QStatusBar* bar = window->statusBar();
        const QPoint at = bar->mapTo(window.data(), QPoint(0, 0));
        const QImage screen = window->screen()
                                  ->grabWindow(window->winId(), at.x(), at.y(), bar->width(),
                                               bar->height())
                                  .toImage()
                                  .convertToFormat(QImage::Format_RGB32);
        const QImage fresh = bar->grab().toImage().convertToFormat(QImage::Format_RGB32);
        return screen == fresh;
    }

    virtual std::vector<calc::CardRow> Cards() const { return testcards::quatroFichas(); }
    virtual void StoreCompany(RawDatabase& db) {
        testsupport::storeCompany(db, testcards::kEmpresa);
    }
    virtual void AddQueues() {
        cups.AddQueue("matricial", "parallel:/dev/lp0");
        cups.AddQueue("rede", "capture:/rede");
    }

    void SetUp() override {
        AddQueues();
        {
            RawDatabase db(folder->DatabaseFile());
            StoreCompany(db);
            testsupport::storeCards(db, Cards());
        }
        opener.beforeOpen = [this] {
            seen.push_back({BusyCursor(), window->statusBar()->currentMessage(),
                            StatusBarOnScreen(), window->qryFicha2.RecNo()});
            // Another card is stored while the printout runs: the printout does not see it, a
            // reopened card list does.
            RawDatabase(folder->DatabaseFile()).InsertCard(100000, "Maria das Dores", "Abril");
            if (beforeOpen) {
                beforeOpen();
            }
        };
        StartWithCups(&opener);
        // The clock held: at its tick the list would follow the card stored while printing, and
        // the tests tell a list the printout reopened from one it left as it was.
        window->findChild<QTimer*>(QStringLiteral("Timer1"))->stop();
        Click(ui().btnec);
        ASSERT_EQ(ui().pgctl->currentWidget(), ui().tbsCalculo);
        ASSERT_EQ(window->qryFicha2.RecordCount(), static_cast<int>(Cards().size()));
    }

    static bool BusyCursor() {
        return QApplication::overrideCursor() != nullptr &&
               QApplication::overrideCursor()->shape() == Qt::WaitCursor;
    }

    // Picks the destination in the list with the arrow keys, answers the question and prints.
    void Print(const QString& destination, bool yes = true) {
        const int index = ui().ComboBox1->findText(destination);
        ASSERT_GE(index, 0) << destination;
        ui().ComboBox1->setFocus(Qt::TabFocusReason);
        while (ui().ComboBox1->currentIndex() < index) {
            QTest::keyClick(ui().ComboBox1, Qt::Key_Down);
        }
        ASSERT_EQ(ui().ComboBox1->currentText(), destination);
        fakes.dialogs.AnswerNext(yes);
        Click(ui().btnimprimir);
    }

    std::optional<std::int32_t> CurrentCard() {
        const data::Field f = window->qryFicha2.FieldByName("CONTROLE");
        return f.IsNull() ? std::nullopt : std::optional<std::int32_t>(f.AsInteger());
    }

    void ExpectTheQuestionFirst() {
        ASSERT_FALSE(fakes.dialogs.shown.empty());
        const Box& q = fakes.dialogs.shown.front();
        EXPECT_EQ(q.kind, Box::Question);
        EXPECT_EQ(q.title, "Atenção");
        EXPECT_EQ(q.text, kQuestion);
        EXPECT_FALSE(q.busyCursor);
    }

    // The printout opened one job, under the busy cursor and the waiting text, on the first card.
    void ExpectOneJobOpenedWhileBusy() {
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_TRUE(seen[0].busyCursor);
        EXPECT_EQ(seen[0].status, kWaiting);
        EXPECT_TRUE(seen[0].statusOnScreen);
        EXPECT_EQ(seen[0].cardRow, 0);
    }

    // The waiting text stays while the pointer goes over the buttons with hints (as the window
    // is just after the printout: in 10 seconds the hints are back).
    void ExpectTheWaitingTextKept() {
        EXPECT_EQ(window->statusBar()->currentMessage(), kWaiting);
        for (QWidget* w : std::initializer_list<QWidget*>{ui().btnexcluir, ui().btnimprimir}) {
            QTest::mouseMove(w);
            QApplication::processEvents();
            EXPECT_EQ(window->statusBar()->currentMessage(), kWaiting)
                << w->objectName().toStdString();
        }
    }

    // After a whole printout: the cursor back, the waiting text still there, and the card list
    // reopened on its first card, with the card stored meanwhile.
    void ExpectTheListReopened() {
        ExpectTheWaitingTextKept();
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_TRUE(window->qryFicha2.Active());
        const int stored = static_cast<int>(Cards().size()) + 1;
        EXPECT_EQ(window->qryFicha2.RecordCount(), stored) << "the card list was not reopened";
        EXPECT_EQ(window->qryFicha2.RecNo(), 0);
        EXPECT_EQ(CurrentCard(), 1);
        EXPECT_EQ(ui().DBGrid1->model()->rowCount(), stored);
        EXPECT_EQ(ui().DBGrid1->currentIndex().row(), 0);
    }

    // The one message box after the question, as the operator saw it.
    void ExpectTheMessage(const QString& text) {
        ASSERT_EQ(fakes.dialogs.shown.size(), 2u);
        const Box& box = fakes.dialogs.shown[1];
        EXPECT_EQ(box.kind, Box::Message);
        EXPECT_EQ(box.title, "Sistema Dalvek");
        EXPECT_EQ(box.text, text);
        EXPECT_FALSE(box.busyCursor);
    }

    WatchingOpener opener{cupsOpener};
    std::function<void()> beforeOpen;
    std::vector<Seen> seen;
};

struct Target {
    const char* name;
    const char* destination;  // the entry picked in the list
    const char* queue;        // the queue that prints it
    const char* otherQueue;
};

void PrintTo(const Target& t, std::ostream* os) { *os << t.name; }

class PrintoutTo : public Printout, public testing::WithParamInterface<Target> {};

// Four stored cards reach the picked printer as the golden printout, in one job; the operator
// waits under the busy cursor and the waiting text, and then finds the card list reopened on
// its first card.
TEST_P(PrintoutTo, FourCardsArriveAsTheGoldenPrintoutInOneJob) {
    Print(QString::fromUtf8(GetParam().destination));

    ExpectTheQuestionFirst();
    EXPECT_EQ(fakes.dialogs.shown.size(), 1u);
    ExpectOneJobOpenedWhileBusy();
    ExpectTheListReopened();
    cups.WaitUntilIdle();
    const std::string golden = testcards::readGolden("quatro-fichas.txt");
    EXPECT_EQ(testcards::printedLines(cups.Captured(GetParam().queue)),
              testcards::printedLines(golden));
    EXPECT_EQ(cups.CapturedJobs(GetParam().queue), std::vector<std::string>{golden});
    EXPECT_TRUE(cups.Jobs(GetParam().otherQueue).empty());
}

INSTANTIATE_TEST_SUITE_P(Destinations, PrintoutTo,
                         testing::Values(Target{"ParallelPort", "LPT1", "matricial", "rede"},
                                         Target{"NetworkPath", "\\\\localhost\\rede", "rede",
                                                "matricial"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Printout, NoToTheQuestionPrintsNothing) {
    Print(QStringLiteral("\\\\localhost\\rede"), false);

    ExpectTheQuestionFirst();
    EXPECT_EQ(fakes.dialogs.shown.size(), 1u);
    EXPECT_TRUE(seen.empty());
    cups.WaitUntilIdle();
    EXPECT_TRUE(cups.Jobs("rede").empty());
    EXPECT_TRUE(cups.Jobs("matricial").empty());
    EXPECT_NE(window->statusBar()->currentMessage(), kWaiting);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(window->qryFicha2.RecNo(), 0);
    EXPECT_EQ(window->qryFicha2.RecordCount(), 4);
}

// The queue refuses jobs: CL045IM, nothing printed, and the card list stays on the first card,
// not reopened.
// The box has the code only; standard error also has the scheduler's reason.
TEST_F(Printout, AQueueThatRefusesJobsGivesCL045IM) {
    beforeOpen = [this] { cups.RejectJobs("rede"); };
    std::vector<std::string> logged;
    {
        testsupport::StandardErrorCapture standardError;
        Print(QStringLiteral("\\\\localhost\\rede"));
        logged = standardError.Lines("Sistema Dalvek: ");
    }

    ExpectTheQuestionFirst();
    ExpectTheMessage(kPrinterError);
    ExpectOneJobOpenedWhileBusy();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_TRUE(logged[0].starts_with("Sistema Dalvek: CL045IM: ")) << logged[0];
    // The scheduler's words for the refused queue, in the language of the test's locale.
    EXPECT_NE(logged[0].find(R"(\\localhost\rede: )"), std::string::npos) << logged[0];
    EXPECT_NE(logged[0].find(R"("rede")"), std::string::npos) << logged[0];
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    ExpectTheWaitingTextKept();
    cups.WaitUntilIdle();
    EXPECT_TRUE(cups.Jobs("rede").empty());
    EXPECT_EQ(CurrentCard(), 1);
    EXPECT_EQ(window->qryFicha2.RecordCount(), 4) << "the card list was reopened";
}

class LongPrintout : public Printout {
protected:
    std::vector<calc::CardRow> Cards() const override {
        return testsupport::numberedCards(40);
    }
};

// The scheduler goes away while the cards are being sent: CL045IM, then how many cards had gone
// out, that nothing was printed and why; the card list stays on the card that failed.
TEST_F(LongPrintout, ASchedulerGonePartWaySaysHowManyCardsWentOut) {
    opener.beforeWrite = [this](int n) {
        if (n == 10) {
            cups.Stop();
        }
    };
    Print(QStringLiteral("\\\\localhost\\rede"));

    ExpectTheQuestionFirst();
    ASSERT_EQ(opener.failures.size(), 1u);
    // The reason is the broken connection's, never the status of the last request that went well.
    EXPECT_EQ(opener.failures[0].find("successful"), std::string::npos) << opener.failures[0];
    // Each card is one write of the raw printout; a few more may go into the connection's
    // buffers before the failure shows.
    const int sent = opener.writes;
    EXPECT_GE(sent, 9);
    EXPECT_LT(sent, 40);
    ExpectTheMessage(kPrinterError + QStringLiteral("\r\rCartões enviados antes da falha: %1 de "
                                                    "40.\rNenhum cartão foi impresso: o trabalho "
                                                    "de impressão foi cancelado. Imprima de "
                                                    "novo.\r\rMotivo: %2")
                                         .arg(sent)
                                         .arg(QString::fromStdString(opener.failures[0])));
    EXPECT_EQ(cups.Captured("rede"), "");
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(window->statusBar()->currentMessage(), kWaiting);
    EXPECT_EQ(window->qryFicha2.RecNo(), sent);
    EXPECT_EQ(CurrentCard(), sent + 1);
    EXPECT_EQ(window->qryFicha2.RecordCount(), 40) << "the card list was reopened";
}

// The scheduler goes away once every card was sent, as the job is closed: the same message, with
// every card counted as sent, and the card list past its last card, not reopened.
TEST_F(LongPrintout, ASchedulerGoneAsTheJobEndsLeavesTheListPastItsLastCard) {
    opener.beforeClose = [this] { cups.Stop(); };
    Print(QStringLiteral("\\\\localhost\\rede"));

    ExpectTheQuestionFirst();
    ASSERT_EQ(opener.failures.size(), 1u);
    EXPECT_EQ(opener.writes, 40);
    ExpectTheMessage(kPrinterError + QStringLiteral("\r\rCartões enviados antes da falha: 40 de "
                                                    "40.\rNenhum cartão foi impresso: o trabalho "
                                                    "de impressão foi cancelado. Imprima de "
                                                    "novo.\r\rMotivo: %1")
                                         .arg(QString::fromStdString(opener.failures[0])));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(window->statusBar()->currentMessage(), kWaiting);
    EXPECT_TRUE(window->qryFicha2.Eof());
    EXPECT_EQ(window->qryFicha2.RecNo(), 39);
    EXPECT_EQ(CurrentCard(), 40);
    EXPECT_EQ(window->qryFicha2.RecordCount(), 40) << "the card list was reopened";
}

// A card whose stored time another program wrote as no time at all (the program never stores
// one): the failure's own text, nothing printed, and the card list on that card, not reopened.
class PrintoutWithAnUnreadableCard : public Printout {
  protected:
    std::vector<calc::CardRow> Cards() const override { return testsupport::numberedCards(6); }
    void SetUp() override {
        Printout::SetUp();
        RawDatabase(folder->DatabaseFile())
            .Exec("UPDATE FICHA SET H_EXTRA5 = '25:99' WHERE CONTROLE = 4");
    }
};

TEST_F(PrintoutWithAnUnreadableCard, StopsOnThatCardAndPrintsNothing) {
    Print(QStringLiteral("\\\\localhost\\rede"));

    ExpectTheQuestionFirst();
    ASSERT_EQ(fakes.dialogs.shown.size(), 2u);
    const Box& box = fakes.dialogs.shown[1];
    EXPECT_EQ(box.kind, Box::Failure);
    EXPECT_TRUE(box.text.contains(QStringLiteral("'25:99'"))) << box.text.toStdString();
    EXPECT_TRUE(box.text.contains(QStringLiteral("H_EXTRA5"))) << box.text.toStdString();
    EXPECT_EQ(opener.writes, 3);
    cups.WaitUntilIdle();
    EXPECT_EQ(cups.Captured("rede"), "");
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(window->statusBar()->currentMessage(), kWaiting);
    EXPECT_EQ(window->qryFicha2.RecNo(), 3);
    EXPECT_EQ(CurrentCard(), 4);
    EXPECT_EQ(window->qryFicha2.RecordCount(), 6) << "the card list was reopened";
}

// More cards than the scheduler's default limit of 500 waiting jobs, on a slow printer: one job,
// which reaches the printer whole (one job per card stopped at card 501).
class ManyCardsPrintout : public Printout {
protected:
    ManyCardsPrintout() : Printout({.backendDelay = std::chrono::milliseconds(300)}) {}
    std::vector<calc::CardRow> Cards() const override {
        return testsupport::numberedCards(600);
    }
};

TEST_F(ManyCardsPrintout, ReachTheDotMatrixPrinterWholeAsOneJob) {
    Print(QStringLiteral("LPT1"));

    EXPECT_EQ(fakes.dialogs.shown.size(), 1u);
    ExpectOneJobOpenedWhileBusy();
    ExpectTheListReopened();
    cups.WaitUntilIdle();
    const auto jobs = cups.CapturedJobs("matricial");
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_TRUE(jobs[0] == testsupport::printedOneByOne(Cards(), testcards::kEmpresa))
        << "the bytes differ";
}

// An office laser printer (a queue with a PostScript driver, and the machine's CUPS filters):
// one job, which the filters turned from the program's PDF into PostScript pages that show
// every card's name and totals.
class LaserPrintout : public Printout {
protected:
    LaserPrintout() : Printout({.filters = true}) {}
    void AddQueues() override {
        cups.AddQueueWithPpd("laser", "capture:/laser",
                             testsupport::genericPostScriptPpd(cups.Folder()));
    }
    void StoreCompany(RawDatabase& db) override {
        testsupport::storeCompany(db, "PADARIA CENTRAL");
    }
    // OCR for English reads no accents.
    std::vector<calc::CardRow> Cards() const override {
        std::vector<calc::CardRow> cards;
        const char* names[] = {"ANA PAULA SOUZA", "BRUNO LIMA", "CARLOS EDUARDO NUNES",
                               "DANIELA ROCHA"};
        for (int i = 0; i < 4; ++i) {
            auto card = testcards::finalizada();
            card.NOME = names[i];
            card.MES = "Abril";
            card.T_HDIURNA = std::to_string(150 + i) + ":40:00";
            card.T_EXTRA = "0" + std::to_string(i + 1) + ":05:00";
            cards.push_back(card);
        }
        return cards;
    }
};

TEST_F(LaserPrintout, AQueueWithADriverGetsTheCardsAsPages) {
    Print(QStringLiteral("\\\\localhost\\laser"));

    EXPECT_EQ(fakes.dialogs.shown.size(), 1u);
    ExpectOneJobOpenedWhileBusy();
    ExpectTheListReopened();
    cups.WaitUntilIdle(std::chrono::seconds(60));
    const auto jobs = cups.CapturedJobs("laser");
    ASSERT_EQ(jobs.size(), 1u) << cups.ErrorLog();
    ASSERT_TRUE(jobs[0].starts_with("%!PS-Adobe-3.0")) << jobs[0].substr(0, 200);
    EXPECT_NE(jobs[0].find("%%Pages: 2"), std::string::npos);

    const auto file = cups.Folder() / "laser.ps";
    testsupport::writeBytes(file, jobs[0]);
    const std::string text = testsupport::postScriptText(file);
    std::vector<std::string> missing;
    for (const auto& card : Cards()) {
        for (const std::string& line :
             {"PADARIA CENTRAL Nome: " + *card.NOME + " mes de apuracao: Abril",
              "Total de Horas Noturnas: 19:50:00 Total de Horas Extras: " + *card.T_EXTRA,
              "Total de Horas Trabalhadas: " + *card.T_HDIURNA +
                  " Total de Horas a Menor: 00:00:00"}) {
            if (text.find(line) == std::string::npos) {
                missing.push_back(line);
            }
        }
    }
    EXPECT_TRUE(missing.empty()) << "first missing: " << missing.front() << "\nin: " << text;
}

// How the company record can lack a name: each card's first line is then 46 spaces alone.
struct NoCompany {
    const char* name;
    const char* sql;  // what stands in Info, after it is emptied
};

void PrintTo(const NoCompany& c, std::ostream* os) { *os << c.name; }

class PrintoutWithoutCompanyName : public Printout, public testing::WithParamInterface<NoCompany> {
protected:
    void StoreCompany(RawDatabase& db) override {
        db.Exec("DELETE FROM Info");
        if (GetParam().sql != nullptr) {
            db.Exec(GetParam().sql);
        }
    }
};

TEST_P(PrintoutWithoutCompanyName, HeadsEveryCardWith46Spaces) {
    Print(QStringLiteral("\\\\localhost\\rede"));

    EXPECT_EQ(fakes.dialogs.shown.size(), 1u);
    cups.WaitUntilIdle();
    const auto jobs = cups.CapturedJobs("rede");
    ASSERT_EQ(jobs.size(), 1u);
    auto expected = testcards::printedLines(testcards::readGolden("quatro-fichas.txt"));
    // The cards' first lines: 21 lines a card, three empty lines after the third.
    for (const std::size_t first : {0u, 21u, 42u, 66u}) {
        expected.at(first) = std::string(46, ' ');
    }
    EXPECT_EQ(testcards::printedLines(jobs[0]), expected);
    EXPECT_EQ(CurrentCard(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Info, PrintoutWithoutCompanyName,
    testing::Values(NoCompany{"NoInfoRow", nullptr},
                    NoCompany{"NullName", "INSERT INTO Info (Nome_Empresa) VALUES (NULL)"},
                    NoCompany{"EmptyName", "INSERT INTO Info (Nome_Empresa) VALUES ('')"}),
    [](const auto& info) { return std::string(info.param.name); });

class PrintoutWithoutCards : public Printout {
protected:
    std::vector<calc::CardRow> Cards() const override { return {}; }
};

// No cards: after Yes the destination is never opened, and the card list is reopened empty.
TEST_F(PrintoutWithoutCards, OpensNoDestination) {
    Print(QStringLiteral("\\\\localhost\\rede"));

    ExpectTheQuestionFirst();
    EXPECT_EQ(fakes.dialogs.shown.size(), 1u);
    EXPECT_TRUE(seen.empty());
    cups.WaitUntilIdle();
    EXPECT_TRUE(cups.Jobs("rede").empty());
    EXPECT_TRUE(cups.Jobs("matricial").empty());
    EXPECT_EQ(window->statusBar()->currentMessage(), kWaiting);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(window->qryFicha2.Active());
    EXPECT_TRUE(window->qryFicha2.IsEmpty());
    EXPECT_TRUE(window->qryFicha2.Eof());
}

}  // namespace
