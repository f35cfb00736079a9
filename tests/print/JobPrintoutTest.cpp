#include "print/JobPrintout.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "TestCards.h"
#include "print/CardLayout.h"
#include "print/RawCardWriter.h"

namespace {

// One job as a destination sees it, failing where told to.
class RecordedJob final : public print::Destination {
public:
    int failWriteAt = 0;  // the write (from 1) that throws
    bool failClose = false;
    std::string bytes;
    int writes = 0;
    int closes = 0;

    void Write(std::string_view b) override {
        if (++writes == failWriteAt) {
            throw std::runtime_error("client-error-not-possible");
        }
        bytes += b;
    }
    void Close() override {
        ++closes;
        if (failClose) {
            throw std::runtime_error("server-error-busy");
        }
    }
};

std::vector<calc::CardRow> numberedCards(int count) {
    std::vector<calc::CardRow> cards;
    for (int i = 1; i <= count; ++i) {
        auto card = testcards::finalizada();
        card.NOME = "Funcionário " + std::to_string(i);
        cards.push_back(card);
    }
    return cards;
}

// Every card in one job, closed once: the bytes of the cards printed one after another.
TEST(SendAsOneJob, SendsEveryCardInOneJob) {
    const auto rows = numberedCards(7);
    print::CardList cards(rows);
    RecordedJob job;
    print::RawCardWriter writer([&](std::string_view b) { job.Write(b); }, testcards::kEmpresa);

    const auto report = print::sendAsOneJob(cards, writer, job);

    EXPECT_TRUE(report.Complete());
    EXPECT_EQ(report.cardsSent, 7u);
    EXPECT_EQ(job.closes, 1);
    std::string expected;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        expected += print::cardLayout(rows[i], testcards::kEmpresa);
        if ((i + 1) % 3 == 0) {
            expected += "\r\n\r\n\r\n";
        }
    }
    EXPECT_EQ(job.bytes, expected);
    EXPECT_TRUE(cards.AtEnd());
}

// A failure part-way says how many cards had gone out, leaves the job unclosed (so it is
// cancelled) and the cards on the one that failed; a failing close is a failure too.
TEST(SendAsOneJob, ReportsWhereItFailed) {
    const auto rows = numberedCards(7);
    {
        print::CardList cards(rows);
        RecordedJob job;
        job.failWriteAt = 5;
        print::RawCardWriter writer([&](std::string_view b) { job.Write(b); }, "");
        const auto report = print::sendAsOneJob(cards, writer, job);
        EXPECT_FALSE(report.Complete());
        EXPECT_EQ(report.failure, "client-error-not-possible");
        EXPECT_EQ(report.cardsSent, 4u);
        EXPECT_EQ(job.closes, 0);
        EXPECT_EQ(cards.Position(), 4u);
    }
    {
        print::CardList cards(rows);
        RecordedJob job;
        job.failClose = true;
        print::RawCardWriter writer([&](std::string_view b) { job.Write(b); }, "");
        const auto report = print::sendAsOneJob(cards, writer, job);
        EXPECT_EQ(report.failure, "server-error-busy");
        EXPECT_EQ(report.cardsSent, 7u);
    }
}

}  // namespace
