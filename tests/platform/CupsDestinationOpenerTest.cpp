#include "platform/CupsDestinationOpener.h"

#include <cups/cups.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "TestCards.h"
#include "cupsd/CupsScheduler.h"
#include "print/CardLayout.h"
#include "print/PrintCards.h"

namespace {

// Sets the port on which libcups reaches other hosts, for one test.
class IppPortGuard {
public:
    explicit IppPortGuard(int port) : previous_(ippPort()) { ippSetPort(port); }
    ~IppPortGuard() { ippSetPort(previous_); }

private:
    int previous_;
};

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string hostName() {
    char name[256] = {};
    gethostname(name, sizeof name - 1);
    return name;
}

class CupsDestinationOpenerTest : public testing::Test {
protected:
    void SetUp() override { cups.AddQueue("rede", "capture:/rede"); }

    print::PrintoutReport Print(const std::vector<calc::CardRow>& rows,
                                print::DestinationOpener& opener, const std::string& destination) {
        print::CardList cards(rows);
        return print::printCards(cards, testcards::kEmpresa, opener, destination,
                                 testcards::rawWriter);
    }

    testsupport::CupsScheduler cups;
    platform::CupsDestinationOpener opener;
};

// Four cards: one raw job, and what arrives is the golden printout byte for byte.
TEST_F(CupsDestinationOpenerTest, FourCardsArriveAsTheGoldenPrintout) {
    const auto rows = testcards::quatroFichas();
    const auto report = Print(rows, opener, "\\\\localhost\\rede");
    ASSERT_TRUE(report.Complete()) << report.failure;
    EXPECT_EQ(report.cardsSent, 4u);
    cups.WaitUntilIdle();

    const std::string golden = testcards::readGolden("quatro-fichas.txt");
    EXPECT_EQ(testcards::printedLines(cups.Captured("rede")), testcards::printedLines(golden));
    EXPECT_EQ(cups.CapturedJobs("rede"), std::vector<std::string>{golden});
    for (const auto& job : cups.Jobs("rede")) {
        EXPECT_EQ(job.state, IPP_JSTATE_COMPLETED) << "job " << job.id;
    }
    // Raw jobs go straight to the backend.
    const std::string log = cups.ErrorLog();
    EXPECT_NE(log.find("Started backend"), std::string::npos);
    EXPECT_EQ(log.find("Started filter"), std::string::npos);
}

// A queue that refuses jobs: the destination does not open, and nothing is sent.
TEST_F(CupsDestinationOpenerTest, AQueueThatRefusesJobsDoesNotOpen) {
    cups.RejectJobs("rede");
    const auto report = Print(testcards::quatroFichas(), opener, "\\\\localhost\\rede");

    EXPECT_EQ(report.outcome, print::PrintoutReport::Outcome::NotOpened);
    EXPECT_EQ(report.cardsSent, 0u);
    EXPECT_NE(report.failure.find("rede"), std::string::npos) << report.failure;
    cups.WaitUntilIdle();
    EXPECT_TRUE(cups.Jobs("rede").empty());
}

TEST_F(CupsDestinationOpenerTest, UnknownQueueFailsToOpen) {
    try {
        opener.Open("\\\\localhost\\nada");
        ADD_FAILURE() << "opened a queue that does not exist";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("nada"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(cups.Jobs("rede").empty());
}

// Destination texts that name neither "LPT1" nor "\\host\queue" open nothing.
TEST_F(CupsDestinationOpenerTest, MalformedDestinationsFailToOpen) {
    for (const std::string name :
         {"", "LPT2", "lpt1", "PRN", "rede", "\\localhost\\rede", "\\\\localhost",
          "\\\\localhost\\", "\\\\\\rede", "\\\\localhost\\rede\\x"}) {
        EXPECT_THROW(opener.Open(name), std::runtime_error) << name;
    }
    EXPECT_TRUE(cups.Jobs("rede").empty());
}

// "localhost" (in any case) and this machine's name all mean the default server.
TEST_F(CupsDestinationOpenerTest, LocalNamesReachTheDefaultServer) {
    const std::vector<std::string> destinations = {"\\\\localhost\\rede", "\\\\LocalHost\\rede",
                                                   "\\\\" + hostName() + "\\rede"};
    const auto rows = testcards::quatroFichas();
    for (const auto& destination : destinations) {
        std::vector<calc::CardRow> one = {rows[0]};
        const auto report = Print(one, opener, destination);
        EXPECT_TRUE(report.Complete()) << destination << ": " << report.failure;
    }
    cups.WaitUntilIdle();
    EXPECT_EQ(cups.CapturedJobs("rede"),
              std::vector<std::string>(destinations.size(),
                                       print::cardLayout(rows[0], testcards::kEmpresa)));
}

// "LPT1" is the first queue on a parallel port, in CUPS's order.
TEST_F(CupsDestinationOpenerTest, Lpt1PrintsToTheFirstParallelQueue) {
    cups.AddQueue("b-matricial", "parallel:/dev/lp0");
    cups.AddQueue("a-matricial", "parallel:/dev/lp1");
    const auto rows = testcards::quatroFichas();
    const auto report = Print(rows, opener, "LPT1");
    ASSERT_TRUE(report.Complete()) << report.failure;
    cups.WaitUntilIdle();
    EXPECT_EQ(cups.Captured("a-matricial"), testcards::readGolden("quatro-fichas.txt"));
    EXPECT_EQ(cups.Captured("b-matricial"), "");
    EXPECT_EQ(cups.Captured("rede"), "");
}

// With no queue on a parallel port, "LPT1" is the parallel device itself.
TEST_F(CupsDestinationOpenerTest, Lpt1WithoutParallelQueueWritesTheDevice) {
    const std::string device = (cups.Folder() / "lp0").string();
    std::ofstream(device).close();
    platform::CupsDestinationOpener withDevice(device);
    const auto rows = testcards::quatroFichas();
    const auto report = Print(rows, withDevice, "LPT1");
    ASSERT_TRUE(report.Complete()) << report.failure;
    EXPECT_EQ(readFile(device), testcards::readGolden("quatro-fichas.txt"));
    EXPECT_TRUE(cups.Jobs("rede").empty());

    platform::CupsDestinationOpener withoutDevice((cups.Folder() / "no-such-lp").string());
    EXPECT_THROW(withoutDevice.Open("LPT1"), std::runtime_error);
}

// A destination released without being closed (a write failed, the printout broke off) is
// cancelled: nothing of it prints.
TEST_F(CupsDestinationOpenerTest, JobReleasedWithoutCloseIsCancelled) {
    {
        auto destination = opener.Open("\\\\localhost\\rede");
        destination->Write(print::cardLayout(testcards::finalizada(), testcards::kEmpresa));
    }
    cups.WaitUntilIdle();
    EXPECT_EQ(cups.Captured("rede"), "");
    const auto jobs = cups.Jobs("rede");
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].state, IPP_JSTATE_CANCELED);
}

// The scheduler goes away once the job is open: the printout reports the failure part-way, and
// nothing of it prints.
TEST_F(CupsDestinationOpenerTest, SchedulerGoneWhileSendingFailsThePrintout) {
    class OpenThenStop final : public print::DestinationOpener {
    public:
        OpenThenStop(print::DestinationOpener& real, testsupport::CupsScheduler& cups)
            : real_(real), cups_(cups) {}
        std::unique_ptr<print::Destination> Open(const std::string& name) override {
            auto destination = real_.Open(name);
            cups_.Stop();
            return destination;
        }

    private:
        print::DestinationOpener& real_;
        testsupport::CupsScheduler& cups_;
    };
    OpenThenStop stopping(opener, cups);
    const auto report = Print(testcards::quatroFichas(), stopping, "\\\\localhost\\rede");
    EXPECT_EQ(report.outcome, print::PrintoutReport::Outcome::FailedPartWay);
    EXPECT_FALSE(report.failure.empty());
    EXPECT_EQ(cups.Captured("rede"), "");
}

// Another host is reached on the IPP port: here the scheduler's loopback port stands in for a
// print server elsewhere.
TEST(CupsDestinationOpenerRemote, AnotherHostIsReachedOnTheIppPort) {
    testsupport::CupsScheduler cups({.listenOnLoopback = true});
    cups.AddQueue("rede", "capture:/rede");
    platform::CupsDestinationOpener opener;
    const auto rows = testcards::quatroFichas();
    {
        const IppPortGuard port(cups.LoopbackPort());
        print::CardList cards(rows);
        const auto report = print::printCards(cards, testcards::kEmpresa, opener,
                                              "\\\\127.0.0.1\\rede", testcards::rawWriter);
        ASSERT_TRUE(report.Complete()) << report.failure;
    }
    cups.WaitUntilIdle();
    EXPECT_EQ(cups.Captured("rede"), testcards::readGolden("quatro-fichas.txt"));

    // Nothing listens on the IPP port of that host now: the open fails.
    cups.Stop();
    const IppPortGuard port(cups.LoopbackPort());
    EXPECT_THROW(opener.Open("\\\\127.0.0.1\\rede"), std::runtime_error);
}

}  // namespace
