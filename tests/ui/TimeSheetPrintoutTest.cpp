// "Imprimir espelho de ponto..." through the real window to the queues of a real CUPS scheduler:
// a queue with a driver gets the sheets as pages (read back by OCR from the PostScript its
// driver makes), in one job; a dot-matrix queue is refused, and nothing of the sheet reaches it.
#include <QApplication>
#include <QComboBox>
#include <QMenu>

#include <string>

#include "cupsd/GenericPpd.h"
#include "tests/support/Files.h"
#include "tests/support/PdfTools.h"
#include "tests/ui/CardSteps.h"
#include "tests/ui/CupsWindow.h"

namespace {

class TimeSheetPrintout : public testsupport::CupsWindowTest {
  protected:
    TimeSheetPrintout() : CupsWindowTest({.filters = true}) {}

    void SetUp() override {
        CupsWindowTest::SetUp();
        cups.AddQueueWithPpd("laser", "capture:/laser",
                             testsupport::genericPostScriptPpd(cups.Folder()));
        cups.AddQueue("matricial", "capture:/matricial");
        StartWithCups();
        Click(ui().btnec);
        // OCR for English reads no accents.
        cardsteps::openCard(*window, QStringLiteral("ROBERTO CARLOS SILVA"), 2);
        cardsteps::saveDay(*window, fakes.dialogs, {9, "08:00", "08:00", "12:00", "13:00", "17:00"},
                           true);
        Click(ui().btnFinalC);
        fakes.dialogs.Clear();
    }

    void PrintTo(const char* destination) {
        const int index = ui().ComboBox1->findText(QString::fromUtf8(destination));
        ASSERT_GE(index, 0) << destination;
        ui().ComboBox1->setCurrentIndex(index);
        auto* menu = ui().DBGrid1->findChild<QMenu*>(QStringLiteral("DBGrid1Menu"));
        for (QAction* action : menu->actions()) {
            if (action->text() == QStringLiteral("Imprimir espelho de ponto...")) {
                action->trigger();
            }
        }
        QApplication::processEvents();
    }
};

TEST_F(TimeSheetPrintout, AQueueWithADriverGetsTheSheetsAsPagesADotMatrixOneNothing) {
    PrintTo("\\\\localhost\\matricial");
    ASSERT_EQ(fakes.dialogs.shown.size(), 1u);
    EXPECT_TRUE(fakes.dialogs.shown[0].text.startsWith(
        "A impressora \"\\\\localhost\\matricial\" é matricial"))
        << fakes.dialogs.shown[0].text.toStdString();

    fakes.dialogs.Clear();
    PrintTo("\\\\localhost\\laser");
    EXPECT_TRUE(fakes.dialogs.shown.empty()) << fakes.dialogs.TakeTexts().join("|").toStdString();
    cups.WaitUntilIdle(std::chrono::seconds(60));
    EXPECT_TRUE(cups.CapturedJobs("matricial").empty());
    const auto jobs = cups.CapturedJobs("laser");
    ASSERT_EQ(jobs.size(), 1u) << cups.ErrorLog();
    ASSERT_TRUE(jobs[0].starts_with("%!PS-Adobe-3.0")) << jobs[0].substr(0, 200);
    EXPECT_NE(jobs[0].find("%%Pages: 1"), std::string::npos);
    const auto file = cups.Folder() / "espelho.ps";
    testsupport::writeBytes(file, jobs[0]);
    const std::string text = testsupport::postScriptText(file);
    // The table's lines come with the rules between its columns; the times between them.
    for (const char* seen : {"ESPELHO DE PONTO", "ROBERTO CARLOS SILVA", "Seg", "13:00", "17:00",
                             "Assinatura do empregado", "Assinatura do empregador"}) {
        EXPECT_NE(text.find(seen), std::string::npos) << seen << "\nin: " << text;
    }
}

}  // namespace
