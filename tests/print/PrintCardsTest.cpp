#include "print/PrintCards.h"

#include <gtest/gtest.h>

#include <functional>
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
        bool closed = false;
        bool released = false;  // destroyed
    };

    int failOpenAt = 0;   // the open (from 1) that throws
    int failWriteAt = 0;  // the stream whose write throws
    int failCloseAt = 0;  // the stream whose close throws
    bool openGivesNothing = false;
    std::vector<std::string> events;
    std::vector<std::shared_ptr<Stream>> streams;

    std::unique_ptr<print::Destination> Open(const std::string& name) override {
        ++opens_;
        events.push_back("open " + std::to_string(opens_));
        if (opens_ == failOpenAt) {
            throw std::runtime_error("impressora recusou");
        }
        if (openGivesNothing) {
            return nullptr;
        }
        auto stream = std::make_shared<Stream>();
        stream->name = name;
        streams.push_back(stream);
        return std::make_unique<Recorded>(*this, stream, opens_);
    }

private:
    class Recorded final : public print::Destination {
    public:
        Recorded(RecordingOpener& owner, std::shared_ptr<Stream> stream, int number)
            : owner_(owner), stream_(std::move(stream)), number_(number) {}
        ~Recorded() override { stream_->released = true; }
        void Write(std::string_view bytes) override {
            ASSERT_FALSE(stream_->closed);
            owner_.events.push_back("write " + std::to_string(number_));
            if (number_ == owner_.failWriteAt) {
                throw std::runtime_error("falha na escrita");
            }
            stream_->bytes += bytes;
        }
        void Close() override {
            owner_.events.push_back("close " + std::to_string(number_));
            if (number_ == owner_.failCloseAt) {
                throw std::runtime_error("falha ao fechar");
            }
            stream_->closed = true;
        }

    private:
        RecordingOpener& owner_;
        std::shared_ptr<Stream> stream_;
        int number_;
    };

    int opens_ = 0;
};

// Cards told apart by their names: "Funcionário 1", "Funcionário 2", ...
std::vector<print::CardRow> numberedCards(int count) {
    std::vector<print::CardRow> cards;
    for (int i = 1; i <= count; ++i) {
        print::CardRow row = testcards::finalizada();
        row.NOME = "Funcionário " + std::to_string(i);
        cards.push_back(row);
    }
    return cards;
}

std::string expectedStream(const print::CardRow& row, int number) {
    return print::cardLayout(row, testcards::kEmpresa) + (number % 3 == 0 ? kEmptyLines : "");
}

TEST(Printout, NoCardsNeverOpensTheDestination) {
    RecordingOpener opener;
    std::vector<print::CardRow> none;
    print::CardList cards(none);
    const auto report = print::printCards(cards, testcards::kEmpresa, opener, "LPT1");
    EXPECT_TRUE(opener.events.empty());
    EXPECT_EQ(report.cardsPrinted, 0u);
    EXPECT_TRUE(report.Complete());
}

// Each card goes through its own open, write and close; three empty lines follow every third
// card, inside that card's stream.
TEST(Printout, LineCountsPerCard) {
    struct Case {
        int cards;
        std::vector<std::size_t> linesPerStream;
    };
    for (const Case& c : {Case{1, {21}}, Case{3, {21, 21, 24}}, Case{4, {21, 21, 24, 21}}}) {
        SCOPED_TRACE(std::to_string(c.cards) + " cards");
        RecordingOpener opener;
        const auto rows = numberedCards(c.cards);
        print::CardList cards(rows);
        const auto report =
            print::printCards(cards, testcards::kEmpresa, opener, "\\\\servidor\\matricial");

        EXPECT_EQ(report.cardsPrinted, static_cast<std::uint64_t>(c.cards));
        EXPECT_TRUE(report.Complete());
        EXPECT_TRUE(cards.AtEnd());
        ASSERT_EQ(opener.streams.size(), c.linesPerStream.size());
        std::string all;
        for (std::size_t i = 0; i < opener.streams.size(); ++i) {
            const auto& stream = *opener.streams[i];
            EXPECT_EQ(stream.name, "\\\\servidor\\matricial");
            EXPECT_TRUE(stream.closed);
            EXPECT_EQ(testcards::printedLines(stream.bytes).size(), c.linesPerStream[i]);
            EXPECT_EQ(stream.bytes, expectedStream(rows[i], static_cast<int>(i) + 1));
            all += stream.bytes;
        }
        std::vector<std::string> events;
        for (int i = 1; i <= c.cards; ++i) {
            for (const char* step : {"open ", "write ", "close "}) {
                events.push_back(step + std::to_string(i));
            }
        }
        EXPECT_EQ(opener.events, events);
        const auto lines = testcards::printedLines(all);
        if (c.cards >= 3) {
            EXPECT_EQ(lines.size(), 66u + 21u * (c.cards - 3));
            EXPECT_EQ(std::vector<std::string>(lines.begin() + 63, lines.begin() + 66),
                      std::vector<std::string>(3, ""));
        } else {
            EXPECT_EQ(lines.size(), 21u);
        }
    }
}

// The count of cards does not wrap past 255: the empty lines follow cards 3, 6, ..., 300,
// also past card 255 (an 8-bit count would have put them after 256 and 259 and so on).
TEST(Printout, EmptyLinesFollowEveryThirdCardOf300) {
    RecordingOpener opener;
    const auto rows = numberedCards(300);
    print::CardList cards(rows);
    const auto report = print::printCards(cards, testcards::kEmpresa, opener, "LPT1");
    EXPECT_EQ(report.cardsPrinted, 300u);
    ASSERT_EQ(opener.streams.size(), 300u);
    std::vector<int> withEmptyLines;
    for (int i = 1; i <= 300; ++i) {
        const auto& bytes = opener.streams[i - 1]->bytes;
        EXPECT_EQ(testcards::printedLines(bytes).at(1),
                  "Nome: Funcion\xE1rio " + std::to_string(i) + std::string(18, ' ') +
                      "mes de apuracao: Mar\xE7o");
        if (bytes.ends_with("\r\n" + kEmptyLines)) {
            withEmptyLines.push_back(i);
        }
    }
    std::vector<int> everyThird;
    for (int i = 3; i <= 300; i += 3) {
        everyThird.push_back(i);
    }
    EXPECT_EQ(withEmptyLines, everyThird);
}

// When the destination cannot be opened for card k the printout ends there: cards 1 to k - 1
// are written in full, card k and the later ones are not, and the source stays on card k.
TEST(Printout, OpenFailureStopsAtThatCard) {
    for (int k : {1, 2, 4, 7}) {
        SCOPED_TRACE("fails at card " + std::to_string(k));
        RecordingOpener opener;
        opener.failOpenAt = k;
        const auto rows = numberedCards(9);
        print::CardList cards(rows);
        const auto report = print::printCards(cards, testcards::kEmpresa, opener, "LPT1");

        EXPECT_FALSE(report.Complete());
        EXPECT_EQ(report.openFailedAtCard, static_cast<std::uint64_t>(k));
        EXPECT_EQ(report.cardsPrinted, static_cast<std::uint64_t>(k - 1));
        EXPECT_EQ(report.openFailure, "impressora recusou");
        EXPECT_EQ(cards.Position(), static_cast<std::size_t>(k - 1));
        EXPECT_EQ(opener.events.back(), "open " + std::to_string(k));
        ASSERT_EQ(opener.streams.size(), static_cast<std::size_t>(k - 1));
        for (int i = 1; i < k; ++i) {
            EXPECT_TRUE(opener.streams[i - 1]->closed);
            EXPECT_EQ(opener.streams[i - 1]->bytes, expectedStream(rows[i - 1], i));
        }
    }
}

TEST(Printout, AnOpenerThatGivesNoStreamCountsAsAnOpenFailure) {
    RecordingOpener opener;
    opener.openGivesNothing = true;
    const auto rows = numberedCards(2);
    print::CardList cards(rows);
    const auto report = print::printCards(cards, testcards::kEmpresa, opener, "LPT1");
    EXPECT_EQ(report.openFailedAtCard, 1u);
    EXPECT_EQ(report.cardsPrinted, 0u);
    EXPECT_FALSE(report.openFailure.empty());
}

// A write or close that fails leaves through its exception: nothing more is opened and the
// failing stream is released unclosed.
TEST(Printout, WriteAndCloseFailuresPropagate) {
    for (const bool failWrite : {true, false}) {
        SCOPED_TRACE(failWrite ? "write" : "close");
        RecordingOpener opener;
        (failWrite ? opener.failWriteAt : opener.failCloseAt) = 2;
        const auto rows = numberedCards(4);
        print::CardList cards(rows);
        EXPECT_THROW(print::printCards(cards, testcards::kEmpresa, opener, "LPT1"),
                     std::runtime_error);
        ASSERT_EQ(opener.streams.size(), 2u);
        EXPECT_TRUE(opener.streams[0]->closed);
        EXPECT_FALSE(opener.streams[1]->closed);
        EXPECT_TRUE(opener.streams[1]->released);
        EXPECT_EQ(opener.events.back(), (failWrite ? "write 2" : "close 2"));
        EXPECT_EQ(cards.Position(), 1u);
    }
}

// The printout starts where the source stands and leaves the source past its last card.
TEST(Printout, StartsAtTheSourcesCurrentCard) {
    RecordingOpener opener;
    const auto rows = numberedCards(5);
    print::CardList cards(rows);
    cards.Next();
    cards.Next();
    const auto report = print::printCards(cards, std::nullopt, opener, "LPT1");
    EXPECT_EQ(report.cardsPrinted, 3u);
    ASSERT_EQ(opener.streams.size(), 3u);
    // Counting starts afresh at each printout: the third card printed has the empty lines.
    EXPECT_EQ(opener.streams[2]->bytes, print::cardLayout(rows[4], std::nullopt) + kEmptyLines);
}

}  // namespace
