#include "platform/CupsDestinationOpener.h"

#include <cups/cups.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "TestCards.h"
#include "cupsd/CupsScheduler.h"
#include "print/CardLayout.h"
#include "print/PrintCards.h"

namespace {

const std::string kEmptyLines = "\r\n\r\n\r\n";

// What card k of a printout sends: its 21 lines, and three empty lines after every third card.
std::string cardStream(const print::CardRow& row, int k) {
    return print::cardLayout(row, testcards::kEmpresa) + (k % 3 == 0 ? kEmptyLines : "");
}

// Hands every open on to the real opener, after running a step of the test before open k.
class SteppedOpener final : public print::DestinationOpener {
public:
    SteppedOpener(print::DestinationOpener& real, int atOpen, std::function<void()> step)
        : real_(real), atOpen_(atOpen), step_(std::move(step)) {}

    std::unique_ptr<print::Destination> Open(const std::string& name) override {
        if (++opens_ == atOpen_) {
            step_();
        }
        return real_.Open(name);
    }

private:
    print::DestinationOpener& real_;
    int atOpen_;
    std::function<void()> step_;
    int opens_ = 0;
};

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

    print::PrintoutReport Print(const std::vector<print::CardRow>& rows,
                                print::DestinationOpener& opener, const std::string& destination) {
        print::CardList cards(rows);
        return print::printCards(cards, testcards::kEmpresa, opener, destination);
    }

    testsupport::CupsScheduler cups;
    platform::CupsDestinationOpener opener;
};

// Four cards: one raw job each, and what arrives is the golden printout byte for byte.
TEST_F(CupsDestinationOpenerTest, FourCardsArriveAsTheGoldenPrintout) {
    const auto rows = testcards::quatroFichas();
    const auto report = Print(rows, opener, "\\\\localhost\\rede");
    ASSERT_TRUE(report.Complete()) << report.openFailure;
    EXPECT_EQ(report.cardsPrinted, 4u);
    cups.WaitUntilIdle();

    const std::string golden = testcards::readGolden("quatro-fichas.txt");
    const std::string captured = cups.Captured("rede");
    EXPECT_EQ(captured.size(), golden.size());
    EXPECT_EQ(testcards::printedLines(captured), testcards::printedLines(golden));
    EXPECT_EQ(captured, golden);

    const auto jobs = cups.CapturedJobs("rede");
    ASSERT_EQ(jobs.size(), 4u);
    for (int k = 1; k <= 4; ++k) {
        EXPECT_EQ(jobs[k - 1], cardStream(rows[k - 1], k)) << "job of card " << k;
    }
    for (const auto& job : cups.Jobs("rede")) {
        EXPECT_EQ(job.state, IPP_JSTATE_COMPLETED) << "job " << job.id;
    }
    // Raw jobs go straight to the backend.
    const std::string log = cups.ErrorLog();
    EXPECT_NE(log.find("Started backend"), std::string::npos);
    EXPECT_EQ(log.find("Started filter"), std::string::npos);
}

// The queue refuses jobs from the fourth card on: the printout stops there, with the first
// three cards and their empty lines printed.
TEST_F(CupsDestinationOpenerTest, QueueThatRefusesTheFourthCard) {
    SteppedOpener refusing(opener, 4, [this] { cups.RejectJobs("rede"); });
    const auto rows = testcards::quatroFichas();
    const auto report = Print(rows, refusing, "\\\\localhost\\rede");

    EXPECT_FALSE(report.Complete());
    EXPECT_EQ(report.openFailedAtCard, 4u);
    EXPECT_EQ(report.cardsPrinted, 3u);
    EXPECT_NE(report.openFailure.find("rede"), std::string::npos) << report.openFailure;
    cups.WaitUntilIdle();

    const std::string golden = testcards::readGolden("quatro-fichas.txt");
    const std::string firstThree =
        cardStream(rows[0], 1) + cardStream(rows[1], 2) + cardStream(rows[2], 3);
    EXPECT_EQ(cups.Captured("rede"), firstThree);
    EXPECT_EQ(cups.Captured("rede"), golden.substr(0, firstThree.size()));
    EXPECT_TRUE(cups.Captured("rede").ends_with("\r\n" + kEmptyLines));
    EXPECT_EQ(cups.CapturedJobs("rede").size(), 3u);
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
        std::vector<print::CardRow> one = {rows[0]};
        const auto report = Print(one, opener, destination);
        EXPECT_TRUE(report.Complete()) << destination << ": " << report.openFailure;
    }
    cups.WaitUntilIdle();
    EXPECT_EQ(cups.CapturedJobs("rede"),
              std::vector<std::string>(destinations.size(), cardStream(rows[0], 1)));
}

// "LPT1" is the first queue on a parallel port, in CUPS's order.
TEST_F(CupsDestinationOpenerTest, Lpt1PrintsToTheFirstParallelQueue) {
    cups.AddQueue("b-matricial", "parallel:/dev/lp0");
    cups.AddQueue("a-matricial", "parallel:/dev/lp1");
    const auto rows = testcards::quatroFichas();
    const auto report = Print(rows, opener, "LPT1");
    ASSERT_TRUE(report.Complete()) << report.openFailure;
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
    ASSERT_TRUE(report.Complete()) << report.openFailure;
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

// The scheduler goes away while a card is being sent: the failing write or close leaves the
// printout through its exception, after the earlier card printed in full.
TEST_F(CupsDestinationOpenerTest, SchedulerGoneWhileSendingFailsTheWriteOrClose) {
    class OpenThenStop final : public print::DestinationOpener {
    public:
        OpenThenStop(print::DestinationOpener& real, testsupport::CupsScheduler& cups)
            : real_(real), cups_(cups) {}
        std::unique_ptr<print::Destination> Open(const std::string& name) override {
            if (++opens_ == 2) {
                cups_.WaitUntilIdle();
                auto destination = real_.Open(name);
                cups_.Stop();
                return destination;
            }
            return real_.Open(name);
        }

    private:
        print::DestinationOpener& real_;
        testsupport::CupsScheduler& cups_;
        int opens_ = 0;
    };
    OpenThenStop stopping(opener, cups);
    const auto rows = testcards::quatroFichas();
    EXPECT_THROW(Print(rows, stopping, "\\\\localhost\\rede"), std::runtime_error);
    EXPECT_EQ(cups.Captured("rede"), cardStream(rows[0], 1));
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
        const auto report =
            print::printCards(cards, testcards::kEmpresa, opener, "\\\\127.0.0.1\\rede");
        ASSERT_TRUE(report.Complete()) << report.openFailure;
    }
    cups.WaitUntilIdle();
    EXPECT_EQ(cups.Captured("rede"), testcards::readGolden("quatro-fichas.txt"));

    // Nothing listens on the IPP port of that host now: the open fails.
    cups.Stop();
    const IppPortGuard port(cups.LoopbackPort());
    EXPECT_THROW(opener.Open("\\\\127.0.0.1\\rede"), std::runtime_error);
}

}  // namespace
