// How long building the printout of many cards takes, beside only writing as many bytes to a
// file: the layout should cost little next to the output itself.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "calc/TimeValue.h"
#include "print/CardLayout.h"
#include "print/PrintCards.h"
#include "print/RawCardWriter.h"

namespace {

constexpr int kCards = 10000;
const std::optional<std::string> kEmpresa = "Padaria Pão de Açúcar Ltda";

// Finalized cards with accented names and hours on some days, each one its own.
const std::vector<calc::CardRow>& cards() {
    // Built by the first call and kept until the process ends, so every benchmark gets the same
    // rows. The benchmarks fetch them before their timed loops, which keeps the building out of
    // the measured time.
    static const std::vector<calc::CardRow> rows = [] {
        std::vector<calc::CardRow> list;
        list.reserve(kCards);
        for (int i = 0; i < kCards; ++i) {
            calc::CardRow row;
            row.NOME = "José da Conceição Araújo " + std::to_string(i);
            row.MES = "Março";
            for (int k = 1; k <= 31; ++k) {
                row.DIA[k - 1] = k;
                // Hours fall on every fourth day, shifted by the card's index: card 0 has them on
                // days 4, 8 up to 28, card 1 on days 3, 7 up to 31. Other days keep both fields
                // unset.
                if ((k + i) % 4 == 0) {
                    // Day 7 of card 1, for example, gets 1 + 7 % 5 = 3 hours and 15 * 3 = 45
                    // minutes at night, and 1:10 extra.
                    row.H_NOTURNA[k - 1] = calc::TimeValue::FromHMS(1 + k % 5, 15 * (k % 4));
                    row.H_EXTRA[k - 1] = calc::TimeValue::FromHMS(k % 3, 10 * (k % 6));
                }
            }
            // The totals are the same text on every card, not added up from the days above.
            row.T_HNOTURNA = "31:45:00";
            row.T_EXTRA = "12:10:00";
            row.T_HDIURNA = "176:00:00";
            row.H_MENOR = "00:00:00";
            list.push_back(std::move(row));
        }
        return list;
    }();
    return rows;
}

// The bytes of the printout, card by card, as the printout loop sends them.
std::vector<std::string> printoutChunks() {
    std::vector<std::string> chunks;
    chunks.reserve(kCards);
    for (int i = 0; i < kCards; ++i) {
        std::string bytes = print::cardLayout(cards()[i], kEmpresa);
        // Three line ends follow cards 3, 6, 9 and so on; the last card, number 10,000, gets none.
        // BM_BuildPrintout repeats this rule, and both must change together for their byte counts
        // to agree.
        if ((i + 1) % 3 == 0) {
            bytes += "\r\n\r\n\r\n";
        }
        chunks.push_back(std::move(bytes));
    }
    return chunks;
}

std::size_t totalSize(const std::vector<std::string>& chunks) {
    std::size_t size = 0;
    for (const auto& c : chunks) {
        size += c.size();
    }
    return size;
}

// Owns a file name on disk: the constructor creates the file empty and the destructor removes it,
// so the object must outlive every use of its path.
class TempFile {
  public:
    TempFile() {
        const char* dir = std::getenv("TMPDIR");
        path_ = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/dalvek-bench-XXXXXX";
        // mkstemp overwrites the X's inside path_ itself, which leaves the real name there. The
        // descriptor is closed at once because the benchmarks reopen the file by name.
        const int fd = mkstemp(path_.data());
        if (fd < 0) {
            throw std::runtime_error("mkstemp");
        }
        ::close(fd);
    }
    ~TempFile() { ::unlink(path_.c_str()); }
    const std::string& Path() const { return path_; }

  private:
    std::string path_;
};

void writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // write may take only part of the bytes: if 3,000 of 5,000 go out, the next turn sends the
        // remaining 2,000.
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            throw std::runtime_error("write");
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

// Building the bytes of 10,000 cards (layout and Windows-1252 conversion), nothing written.
void BM_BuildPrintout(benchmark::State& state) {
    const auto& rows = cards();
    std::string bytes;
    std::size_t total = 0;
    for (auto _ : state) {
        // Reset on each iteration so that it ends as the size of one printout, which is multiplied
        // by the iteration count below.
        total = 0;
        for (int i = 0; i < kCards; ++i) {
            // One string serves all cards, so its storage can be reused instead of allocated per
            // card.
            bytes.clear();
            print::appendCardLayout(bytes, rows[i], kEmpresa);
            if ((i + 1) % 3 == 0) {
                bytes += "\r\n\r\n\r\n";
            }
            total += bytes.size();
            benchmark::DoNotOptimize(bytes.data());
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * total));
}
BENCHMARK(BM_BuildPrintout)->Unit(benchmark::kMillisecond);

// Writing as many bytes, in the same card-sized pieces, to a file (no fsync).
void BM_WriteSameBytesToFile(benchmark::State& state) {
    // Laid out before the loop, so only opening, emptying, writing and closing are timed.
    const auto chunks = printoutChunks();
    const TempFile file;
    for (auto _ : state) {
        const int fd = ::open(file.Path().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        for (const auto& chunk : chunks) {
            writeAll(fd, chunk);
        }
        ::close(fd);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * totalSize(chunks)));
}
BENCHMARK(BM_WriteSameBytesToFile)->Unit(benchmark::kMillisecond);

// The whole printout into a file, as one job for a raw printer.
class FileOpener final : public print::DestinationOpener {
  public:
    explicit FileOpener(std::string path) : path_(std::move(path)) {}
    std::unique_ptr<print::Destination> Open(const std::string&) override {
        // Opening appends and does not empty the file; the benchmark truncates it before each job.
        // The returned File owns the descriptor.
        return std::make_unique<File>(::open(path_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
    }

  private:
    class File final : public print::Destination {
      public:
        explicit File(int fd) : fd_(fd) {}
        ~File() override {
            if (fd_ >= 0) {
                ::close(fd_);
            }
        }
        void Write(std::string_view bytes) override { writeAll(fd_, bytes); }
        void Close() override {
            ::close(fd_);
            // Tells the destructor that the descriptor is already closed, so it is not closed
            // twice.
            fd_ = -1;
        }

      private:
        int fd_;
    };
    std::string path_;
};

void BM_PrintoutLoopToFile(benchmark::State& state) {
    const auto& rows = cards();
    const TempFile file;
    FileOpener opener(file.Path());
    for (auto _ : state) {
        ::truncate(file.Path().c_str(), 0);
        print::CardList list(rows);
        const auto report = print::printCards(
            list, kEmpresa, opener, "LPT1",
            [](print::DocumentKind, print::ByteSink sink, const std::optional<std::string>& name) {
                return std::make_unique<print::RawCardWriter>(std::move(sink), name);
            });
        benchmark::DoNotOptimize(report.cardsSent);
    }
    // The size comes from a separate layout made after the timed loop, not from counting what the
    // job wrote.
    state.SetBytesProcessed(
        static_cast<std::int64_t>(state.iterations() * totalSize(printoutChunks())));
}
BENCHMARK(BM_PrintoutLoopToFile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
