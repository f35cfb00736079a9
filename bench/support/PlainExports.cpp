/*
 * Times the writing of all cards to a new file, as PDF pages or as one of two CSV layouts. Rows
 * come from a single SELECT in card-number order, are turned into card objects, then into bytes,
 * and pass through a buffered file that reaches the disk at the end. The SELECT's column order and
 * the positions read from each row are fixed separately and have to agree.
 */
#include "bench/support/PlainExports.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include "bench/support/Cards.h"
#include "bench/support/Clock.h"
#include "bench/support/PlainColumns.h"
#include "export/CardCsv.h"
#include "print/pdf/PdfCardWriter.h"

namespace benchsupport {

namespace {

// A new file written with write(2) in blocks of 64 KiB, made durable by Close.
class PlainFile {
  public:
    explicit PlainFile(const std::filesystem::path& path)
        : fd_(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)) {
        if (fd_ < 0) {
            throw std::runtime_error("cannot create " + path.string() + ": " +
                                     std::strerror(errno));
        }
        buffer_.reserve(kBlock);
    }
    ~PlainFile() {
        // The descriptor is still open here only when Close did not run to its end, as when an
        // exception unwinds; bytes left in the buffer are then dropped.
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    PlainFile(const PlainFile&) = delete;
    PlainFile& operator=(const PlainFile&) = delete;

    void Write(std::string_view bytes) {
        buffer_.append(bytes);
        written_ += bytes.size();
        // The size is tested after appending, so a flush takes all that is held: 60000 bytes plus
        // 10000 more go out as 70000.
        if (buffer_.size() >= kBlock) {
            Flush();
        }
    }
    void Close() {
        Flush();
        if (::fsync(fd_) != 0 || ::close(fd_) != 0) {
            fd_ = -1;
            throw std::runtime_error(std::string("cannot write the file: ") + std::strerror(errno));
        }
        fd_ = -1;
    }
    std::size_t Written() const { return written_; }

  private:
    static constexpr std::size_t kBlock = 64 * 1024;
    void Flush() {
        for (std::size_t done = 0; done < buffer_.size();) {
            const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
            if (n < 0 && errno != EINTR) {
                throw std::runtime_error(std::string("cannot write the file: ") +
                                         std::strerror(errno));
            }
            // A short write moves on by what was taken, and an interrupted one (EINTR) adds
            // nothing and is tried again.
            done += n > 0 ? static_cast<std::size_t>(n) : 0;
        }
        buffer_.clear();
    }

    int fd_;
    std::string buffer_;
    std::size_t written_ = 0;
};

// "CONTROLE, NOME, MES, T_HDIURNA, T_EXTRA, T_HNOTURNA, H_MENOR", or with the days' hours.
std::string exportedColumns(CardFileKind kind) {
    if (kind == CardFileKind::CardsCsv) {
        return "CONTROLE, NOME, MES, T_HDIURNA, T_EXTRA, T_HNOTURNA, H_MENOR";
    }
    std::string columns = "CONTROLE, NOME, MES";
    for (const char* prefix : {"H_EXTRA", "H_NOTURNA"}) {
        for (int d = 1; d <= calc::CardRow::kDays; ++d) {
            columns += std::string(", ") + prefix + std::to_string(d);
        }
    }
    return columns;
}

// Reads by position in the order of exportedColumns(kind). For the days' file the extra hours are
// columns 3 to 33 and the night hours 34 to 64; fields that are not selected stay as the card was
// constructed.
exporting::ExportCard exportedCard(sqlite3_stmt* s, CardFileKind kind) {
    exporting::ExportCard card;
    card.CONTROLE = plainInt(s, 0);
    card.card.NOME = plainText(s, 1);
    card.card.MES = plainText(s, 2);
    if (kind == CardFileKind::CardsCsv) {
        card.card.T_HDIURNA = plainText(s, 3);
        card.card.T_EXTRA = plainText(s, 4);
        card.card.T_HNOTURNA = plainText(s, 5);
        card.card.H_MENOR = plainText(s, 6);
        return card;
    }
    for (int d = 0; d < calc::CardRow::kDays; ++d) {
        card.card.H_EXTRA[d] = plainTime(s, 3 + d);
        card.card.H_NOTURNA[d] = plainTime(s, 3 + calc::CardRow::kDays + d);
    }
    return card;
}

}  // namespace

long long plainCardFile(const std::filesystem::path& database, CardFileKind kind,
                        const std::filesystem::path& target, std::size_t* bytes) {
    PlainConnection plain(database);
    // Started once the connection is open, so opening it is not counted, while creating the file
    // and preparing the statement are.
    const long long start = monotonicNs();
    PlainFile file(target);
    if (kind == CardFileKind::Pdf) {
        sqlite3_stmt* s =
            plain.Prepare("SELECT " + printedColumns() + " FROM FICHA ORDER BY CONTROLE");
        {
            // The callback holds a reference to file, so the writer must not outlive it; the inner
            // block ends the writer before the statement is finalized.
            print::PdfCardWriter writer([&file](std::string_view b) { file.Write(b); },
                                        std::nullopt);
            while (sqlite3_step(s) == SQLITE_ROW) {
                writer.AddCard(plainPrintedCard(s));
            }
            writer.Finish();
        }
        sqlite3_finalize(s);
    } else {
        const exporting::CsvLayout layout = kind == CardFileKind::CardsCsv
                                                ? exporting::CsvLayout::Cards
                                                : exporting::CsvLayout::Days;
        sqlite3_stmt* s =
            plain.Prepare("SELECT " + exportedColumns(kind) + " FROM FICHA ORDER BY CONTROLE");
        file.Write("\xEF\xBB\xBF");
        file.Write(exporting::csvHeader(layout));
        while (sqlite3_step(s) == SQLITE_ROW) {
            file.Write(exporting::csvRows(exportedCard(s, kind), layout));
        }
        sqlite3_finalize(s);
    }
    // Writes out the last partial block and syncs before the clock is read, so the time includes
    // reaching the disk.
    file.Close();
    const long long took = monotonicNs() - start;
    *bytes = file.Written();
    return took;
}

}  // namespace benchsupport
