#include "print/PrintCards.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "TestCards.h"
#include "print/CardLayout.h"

namespace {

const std::string kEmptyLines = "\r\n\r\n\r\n";

// A destination opener that records what each open received, and fails where told to.
class RecordingOpener final : public print::DestinationOpener {
public:
    struct Stream {
        std::string name;
        std::string bytes;
        int writes = 0;
        bool closed = false;
        bool released = false;  // destroyed
    };

    bool failOpen = false;
    bool openGivesNothing = false;
    int failWriteAt = 0;  // the write (from 1) that throws
    bool failClose = false;
    print::DocumentKind kind = print::DocumentKind::Raw;
    std::vector<std::shared_ptr<Stream>> streams;

    std::unique_ptr<print::Destination> Open(const std::string& name) override {
        if (failOpen) {
            throw std::runtime_error("impressora recusou");
        }
        if (openGivesNothing) {
            return nullptr;
        }
        auto stream = std::make_shared<Stream>();
        stream->name = name;
        streams.push_back(stream);
        return std::make_unique<Recorded>(*this, stream);
    }

private:
    class Recorded final : public print::Destination {
    public:
        Recorded(RecordingOpener& owner, std::shared_ptr<Stream> stream)
            : owner_(owner), stream_(std::move(stream)) {}
        ~Recorded() override { stream_->released = true; }
        print::DocumentKind Kind() const override { return owner_.kind; }
        void Write(std::string_view bytes) override {
            ASSERT_FALSE(stream_->closed);
            if (++stream_->writes == owner_.failWriteAt) {
                throw std::runtime_error("falha na escrita");
            }
            stream_->bytes += bytes;
        }
        void Close() override {
            if (owner_.failClose) {
                throw std::runtime_error("falha ao fechar");
            }
            stream_->closed = true;
        }

    private:
        RecordingOpener& owner_;
        std::shared_ptr<Stream> stream_;
    };
};

// Cards told apart by their names: "Funcionário 1", "Funcionário 2", ...
std::vector<calc::CardRow> numberedCards(int count) {
    std::vector<calc::CardRow> cards;
    for (int i = 1; i <= count; ++i) {
        calc::CardRow row = testcards::finalizada();
        row.NOME = "Funcionário " + std::to_string(i);
        cards.push_back(row);
    }
    return cards;
}

// The bytes of cards printed one by one, each through its own stream as the dot-matrix
// printout always wrote them: card k's lines, and three empty lines after every third card.
std::string printedOneByOne(const std::vector<calc::CardRow>& rows,
                            const std::optional<std::string>& nomeEmpresa) {
    std::string bytes;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        bytes += print::cardLayout(rows[i], nomeEmpresa) + ((i + 1) % 3 == 0 ? kEmptyLines : "");
    }
    return bytes;
}

print::PrintoutReport print(print::CardSource& cards, print::DestinationOpener& opener,
                            const std::string& destination = "LPT1") {
    return print::printCards(cards, testcards::kEmpresa, opener, destination,
                             testcards::rawWriter);
}

TEST(Printout, NoCardsNeverOpensTheDestination) {
    RecordingOpener opener;
    std::vector<calc::CardRow> none;
    print::CardList cards(none);
    const auto report = print(cards, opener);
    EXPECT_TRUE(opener.streams.empty());
    EXPECT_EQ(report.cardsSent, 0u);
    EXPECT_TRUE(report.Complete());
}

// However many cards, the printout is one job, opened and closed once, whose bytes are those of
// the cards printed one by one; the empty lines follow every third card also past card 255 (an
// 8-bit count would have put them after 256, 259 and so on).
TEST(Printout, EveryCardGoesOutAsOneJob) {
    for (const int count : {1, 3, 4, 300}) {
        SCOPED_TRACE(std::to_string(count) + " cards");
        RecordingOpener opener;
        const auto rows = numberedCards(count);
        print::CardList cards(rows);
        const auto report = print(cards, opener, "\\\\servidor\\matricial");

        EXPECT_TRUE(report.Complete());
        EXPECT_EQ(report.cardsSent, static_cast<std::uint64_t>(count));
        EXPECT_TRUE(cards.AtEnd());
        ASSERT_EQ(opener.streams.size(), 1u);
        const auto& job = *opener.streams[0];
        EXPECT_EQ(job.name, "\\\\servidor\\matricial");
        EXPECT_TRUE(job.closed);
        EXPECT_TRUE(job.bytes == printedOneByOne(rows, testcards::kEmpresa)) << "bytes differ";
        EXPECT_EQ(testcards::printedLines(job.bytes).size(),
                  static_cast<std::size_t>(21 * count + 3 * (count / 3)));
    }
}

// The writer is made for what the destination takes, with the company name, and writes into
// the one job.
TEST(Printout, TheWriterFollowsWhatTheDestinationTakes) {
    for (const auto kind : {print::DocumentKind::Raw, print::DocumentKind::Pdf}) {
        RecordingOpener opener;
        opener.kind = kind;
        const auto rows = numberedCards(2);
        print::CardList cards(rows);
        std::vector<print::DocumentKind> made;
        const auto report = print::printCards(
            cards, std::string("Padaria"), opener, "LPT1",
            [&made](print::DocumentKind k, print::ByteSink sink,
                    const std::optional<std::string>& nomeEmpresa) {
                made.push_back(k);
                EXPECT_EQ(nomeEmpresa, "Padaria");
                return testcards::rawWriter(k, std::move(sink), nomeEmpresa);
            });
        EXPECT_TRUE(report.Complete());
        EXPECT_EQ(made, std::vector<print::DocumentKind>{kind});
        ASSERT_EQ(opener.streams.size(), 1u);
        EXPECT_EQ(opener.streams[0]->bytes, printedOneByOne(rows, "Padaria"));
    }
}

// When the destination cannot be opened nothing is sent and the source stays where it was.
TEST(Printout, ADestinationThatDoesNotOpenSendsNothing) {
    for (const bool throws : {true, false}) {
        SCOPED_TRACE(throws ? "the opener throws" : "the opener gives no stream");
        RecordingOpener opener;
        (throws ? opener.failOpen : opener.openGivesNothing) = true;
        const auto rows = numberedCards(9);
        print::CardList cards(rows);
        const auto report = print(cards, opener);

        EXPECT_EQ(report.outcome, print::PrintoutReport::Outcome::NotOpened);
        EXPECT_EQ(report.cardsSent, 0u);
        if (throws) {
            EXPECT_EQ(report.failure, "impressora recusou");
        } else {
            EXPECT_NE(report.failure.find("LPT1"), std::string::npos) << report.failure;
        }
        EXPECT_EQ(cards.Position(), 0u);
        EXPECT_TRUE(opener.streams.empty());
    }
}

// A write or the closing that fails part-way: the report says how many cards had been sent,
// the job is released unclosed (so it is cancelled), and the source stays on the card that
// failed.
TEST(Printout, AJobThatFailsPartWayIsReleasedUnclosed) {
    const auto rows = numberedCards(7);
    {
        RecordingOpener opener;
        opener.failWriteAt = 5;
        print::CardList cards(rows);
        const auto report = print(cards, opener);
        EXPECT_EQ(report.outcome, print::PrintoutReport::Outcome::FailedPartWay);
        EXPECT_EQ(report.failure, "falha na escrita");
        EXPECT_EQ(report.cardsSent, 4u);
        EXPECT_EQ(cards.Position(), 4u);
        ASSERT_EQ(opener.streams.size(), 1u);
        EXPECT_FALSE(opener.streams[0]->closed);
        EXPECT_TRUE(opener.streams[0]->released);
    }
    {
        RecordingOpener opener;
        opener.failClose = true;
        print::CardList cards(rows);
        const auto report = print(cards, opener);
        EXPECT_EQ(report.outcome, print::PrintoutReport::Outcome::FailedPartWay);
        EXPECT_EQ(report.failure, "falha ao fechar");
        EXPECT_EQ(report.cardsSent, 7u);
        EXPECT_TRUE(opener.streams[0]->released);
    }
}

// The printout starts where the source stands, and its count of cards starts afresh: the third
// card printed has the empty lines.
TEST(Printout, StartsAtTheSourcesCurrentCard) {
    RecordingOpener opener;
    const auto rows = numberedCards(5);
    print::CardList cards(rows);
    cards.Next();
    cards.Next();
    const auto report = print(cards, opener);
    EXPECT_EQ(report.cardsSent, 3u);
    ASSERT_EQ(opener.streams.size(), 1u);
    EXPECT_EQ(opener.streams[0]->bytes,
              printedOneByOne({rows.begin() + 2, rows.end()}, testcards::kEmpresa));
}

}  // namespace
