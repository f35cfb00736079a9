/*
 * Checks how a queue's own description decides between raw bytes and PDF, and how a list of cards
 * goes to CUPS as one job. The first test is plain data; the others run against a test scheduler
 * that must have its queues before a job is started on them. A started job tells its kind, the
 * matching writer passes its bytes to the job through a callback, and sendAsOneJob drives list,
 * writer and job together. The job is then released and the scheduler left to go idle before the
 * captured output is compared.
 */
#include "platform/CupsPrintoutJob.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "TestCards.h"
#include "cupsd/CupsScheduler.h"
#include "cupsd/GenericPpd.h"
#include "platform/CupsDestinationOpener.h"
#include "platform/CupsQueueDescription.h"
#include "platform/QueueKind.h"
#include "print/CardLayout.h"
#include "print/JobPrintout.h"
#include "print/RawCardWriter.h"
#include "print/pdf/PdfCardWriter.h"
#include "tests/support/Files.h"
#include "tests/support/PdfTools.h"

namespace {

namespace fs = std::filesystem;
using platform::CupsServerAddress;
using platform::QueueDescription;
using platform::QueueKind;

// The make and model is weighed before the formats: an empty, blank or "Local Raw Printer" text
// gives Raw even when the queue lists application/pdf. With a driver's name, only a list limited
// to raw types gives Raw. An empty list means the formats are unknown, and the driver's name then
// leads to Pdf.
TEST(QueueKind, FollowsWhatTheQueueSaysOfItself) {
    const std::vector<std::string> manyFormats = {"application/octet-stream", "application/pdf",
                                                  "application/postscript", "text/plain"};
    const struct {
        const char* what;
        QueueDescription queue;
        QueueKind kind;
    } cases[] = {
        {"no make and model", {"", manyFormats}, QueueKind::Raw},
        {"blanks only", {"  ", {}}, QueueKind::Raw},
        {"CUPS's raw queue", {"Local Raw Printer", manyFormats}, QueueKind::Raw},
        {"raw queue, other case", {" local raw printer ", {}}, QueueKind::Raw},
        {"driver taking raw data only",
         {"Epson LX-300", {"application/octet-stream", "application/vnd.cups-raw"}},
         QueueKind::Raw},
        {"PostScript driver", {"Generic PostScript Printer", manyFormats}, QueueKind::Pdf},
        {"driverless printer",
         {"HP LaserJet MFP M140w, driverless, 1.28.17", manyFormats},
         QueueKind::Pdf},
        {"driver, formats unknown", {"Generic PDF Printer", {}}, QueueKind::Pdf},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::queueKind(c.queue), c.kind) << c.what;
    }
    // An empty format list counts as accepting PDF; a list that has entries must name
    // application/pdf.
    EXPECT_TRUE(platform::acceptsPdf({"X", {"text/plain", "application/pdf"}}));
    EXPECT_TRUE(platform::acceptsPdf({"X", {}}));
    EXPECT_FALSE(platform::acceptsPdf({"X", {"application/postscript", "text/plain"}}));
}

// The names are numbered from 1 to count, so no two cards of the list are equal.
std::vector<calc::CardRow> numberedCards(int count) {
    std::vector<calc::CardRow> cards;
    for (int i = 1; i <= count; ++i) {
        auto card = testcards::finalizada();
        card.NOME = "Funcionário " + std::to_string(i);
        cards.push_back(card);
    }
    return cards;
}

// The bytes of cards printed one after another, as the per-card printout sent them.
std::string printedOneByOne(const std::vector<calc::CardRow>& cards) {
    std::string bytes;
    for (std::size_t i = 0; i < cards.size(); ++i) {
        bytes += print::cardLayout(cards[i], testcards::kEmpresa);
        // endsGroup takes the number of cards printed so far, not the index, hence i + 1: the
        // first card asks with 1. The line feeds after a group belong to the expected bytes.
        if (print::endsGroup(i + 1)) {
            bytes += "\r\n\r\n\r\n";
        }
    }
    return bytes;
}

// Raw queues and queues with a driver, on a scheduler with the machine's CUPS filters.
class CupsFiltersTest : public testing::Test {
protected:
    void SetUp() override {
        cups.AddQueue("matricial", "parallel:/dev/lp0");
        // Only this queue gets a PPD, which supplies the make and model that sets it apart from
        // the raw one.
        cups.AddQueueWithPpd("laser", "capture:/laser",
                             testsupport::genericPostScriptPpd(cups.Folder()));
    }

    testsupport::CupsScheduler cups{{.filters = true}};
};

TEST_F(CupsFiltersTest, TellsRawQueuesFromQueuesWithADriver) {
    const auto server = CupsServerAddress::Default();
    // The last argument is the destination's name for error messages; the queue itself is found by
    // the second.
    const QueueDescription raw = platform::cupsQueueDescription(server, "matricial", "LPT1");
    EXPECT_EQ(raw.makeAndModel, "Local Raw Printer");
    EXPECT_EQ(platform::queueKind(raw), QueueKind::Raw);

    const QueueDescription laser = platform::cupsQueueDescription(server, "laser", "\\\\h\\laser");
    EXPECT_EQ(laser.makeAndModel, "Generic PostScript Printer");
    EXPECT_EQ(platform::queueKind(laser), QueueKind::Pdf);
    EXPECT_TRUE(platform::acceptsPdf(laser));

    // The job is a temporary, released at the end of the statement with nothing written to it.
    EXPECT_EQ(platform::CupsPrintoutJob::Start(server, "matricial", "LPT1")->Kind(),
              QueueKind::Raw);
    EXPECT_EQ(platform::CupsPrintoutJob::Start(server, "laser", "L")->Kind(), QueueKind::Pdf);
    // The printout's destinations are such jobs.
    platform::CupsDestinationOpener opener;
    // "LPT1" finds "matricial" because it is the one queue here with a parallel: device.
    EXPECT_EQ(opener.Open("LPT1")->Kind(), QueueKind::Raw);
    EXPECT_EQ(opener.Open("\\\\localhost\\laser")->Kind(), QueueKind::Pdf);

    try {
        platform::cupsQueueDescription(server, "nenhuma", "\\\\localhost\\nenhuma");
        FAIL() << "an unknown queue was described";
    } catch (const std::runtime_error& e) {
        // The message starts with the destination as it was passed in, not with the bare queue
        // name.
        EXPECT_TRUE(std::string(e.what()).starts_with("\\\\localhost\\nenhuma: ")) << e.what();
    }
}

// A queue with a PostScript driver gets the cards as one job, which the scheduler's filters
// turned from the PDF into PostScript pages that show every card's name and totals.
TEST_F(CupsFiltersTest, AQueueWithADriverPrintsThePdfPages) {
    std::vector<calc::CardRow> cards;
    const char* names[] = {"ANA PAULA SOUZA", "BRUNO LIMA", "CARLOS EDUARDO NUNES", "DANIELA ROCHA",
                           "EDSON MOURA"};
    for (int i = 0; i < 5; ++i) {
        auto card = testcards::finalizada();
        card.NOME = names[i];
        card.MES = "Abril";  // OCR for English reads no accents
        // Totals differ from card to card, so one card's lines cannot pass for another's: the
        // first has 150:40:00 and 01:05:00, the fifth 154:40:00 and 05:05:00.
        card.T_HDIURNA = std::to_string(150 + i) + ":40:00";
        card.T_EXTRA = "0" + std::to_string(i + 1) + ":05:00";
        cards.push_back(card);
    }
    auto job = platform::CupsPrintoutJob::Start(CupsServerAddress::Default(), "laser",
                                                "\\\\localhost\\laser");
    ASSERT_EQ(job->Kind(), QueueKind::Pdf);
    // The callback holds job by reference, so the job must stay alive until sendAsOneJob has
    // returned.
    print::PdfCardWriter writer([&](std::string_view b) { job->Write(b); }, "PADARIA CENTRAL");
    print::CardList source(cards);
    const auto report = print::sendAsOneJob(source, writer, *job);
    ASSERT_TRUE(report.Complete()) << *report.failure;
    job.reset();
    cups.WaitUntilIdle(std::chrono::seconds(60));

    const auto jobs = cups.CapturedJobs("laser");
    ASSERT_EQ(jobs.size(), 1u) << cups.ErrorLog();
    const std::string& ps = jobs[0];
    ASSERT_TRUE(ps.starts_with("%!PS-Adobe-3.0")) << ps.substr(0, 200);
    EXPECT_NE(ps.find("%%Pages: 2"), std::string::npos);
    // A4 in PostScript points of 1/72 inch: 210 mm is about 595 and 297 mm about 842.
    EXPECT_NE(ps.find("%%BoundingBox: 0 0 595 842"), std::string::npos) << "not A4";

    const fs::path file = cups.Folder() / "laser.ps";
    testsupport::writeBytes(file, ps);
    const std::string text = testsupport::postScriptText(file);
    std::vector<std::string> missing;
    for (const auto& card : cards) {
        // Each line must be found whole, with label and value together. The 19:50:00 and 00:00:00
        // are the same for all five cards, as the loop above leaves those fields alone.
        for (const std::string& line :
             {"Nome: " + *card.NOME + " mes de apuracao: Abril",
              "Total de Horas Noturnas: 19:50:00 Total de Horas Extras: " + *card.T_EXTRA,
              "Total de Horas Trabalhadas: " + *card.T_HDIURNA +
                  " Total de Horas a Menor: 00:00:00"}) {
            if (text.find(line) == std::string::npos) {
                missing.push_back(line);
            }
        }
    }
    // The streamed text is evaluated only when the check fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(missing.empty()) << "first missing: " << missing.front() << "\nin: " << text;
}

// At the scheduler's default limits (500 jobs) and with a slow printer, a printout of far more
// cards than that goes out whole, as one job, with exactly the bytes of the cards printed one
// by one.
TEST(CupsPrintoutJob, AThousandCardsAreOneRawJob) {
    testsupport::CupsScheduler cups({.backendDelay = std::chrono::milliseconds(300)});
    cups.AddQueue("matricial", "parallel:/dev/lp0");
    const auto cards = numberedCards(1200);

    auto job = platform::CupsPrintoutJob::Start(CupsServerAddress::Default(), "matricial",
                                                "LPT1 (matricial)");
    ASSERT_EQ(job->Kind(), QueueKind::Raw);
    print::RawCardWriter writer([&](std::string_view b) { job->Write(b); }, testcards::kEmpresa);
    print::CardList source(cards);
    const auto report = print::sendAsOneJob(source, writer, *job);
    ASSERT_TRUE(report.Complete()) << *report.failure;
    EXPECT_EQ(report.cardsSent, 1200u);
    job.reset();
    cups.WaitUntilIdle();

    // One job in the scheduler's list and one captured at the backend: the cards were neither
    // split into several jobs nor printed twice.
    EXPECT_EQ(cups.Jobs("matricial").size(), 1u);
    const auto jobs = cups.CapturedJobs("matricial");
    ASSERT_EQ(jobs.size(), 1u);
    // Compared with == inside EXPECT_TRUE so that a mismatch does not dump the text of 1200 cards
    // into the test log.
    EXPECT_TRUE(jobs[0] == printedOneByOne(cards)) << "the bytes differ";
}

// When the scheduler goes away part-way, the printout says how many cards it had sent, and the
// job it leaves is never printed.
TEST(CupsPrintoutJob, AFailurePartWayTellsHowManyCardsWentOut) {
    testsupport::CupsScheduler cups;
    cups.AddQueue("matricial", "parallel:/dev/lp0");
    const auto cards = numberedCards(1200);

    auto job = platform::CupsPrintoutJob::Start(CupsServerAddress::Default(), "matricial", "LPT1");
    std::uint64_t pieces = 0;
    print::RawCardWriter writer(
        [&](std::string_view b) {
            // The scheduler stops before the 100th piece is passed on, so 99 pieces were written
            // while it still ran.
            if (++pieces == 100) {
                cups.Stop();
            }
            job->Write(b);
        },
        testcards::kEmpresa);
    print::CardList source(cards);
    const auto report = print::sendAsOneJob(source, writer, *job);
    ASSERT_FALSE(report.Complete());
    // The count may go past 99, as a write need not fail at once when the scheduler is gone, but
    // it must stay below the full 1200.
    EXPECT_GE(report.cardsSent, 99u);
    EXPECT_LT(report.cardsSent, 1200u);
    // The list has advanced by exactly the cards reported as sent, so its position and the report
    // agree on where the printout broke off.
    EXPECT_EQ(source.Position(), report.cardsSent);
    EXPECT_TRUE(report.failure->starts_with("LPT1: ")) << *report.failure;
    job.reset();  // cancelling a job of a scheduler that is gone neither hangs nor throws
    EXPECT_TRUE(cups.CapturedJobs("matricial").empty());
}

}  // namespace
