#pragma once

#include <cstddef>
#include <filesystem>

namespace benchsupport {

// The files of the card list's menu, in the menu's order.
enum class CardFileKind { Pdf, CardsCsv, DaysCsv };

// The floor of saving every card as one of those files: one plain statement over the columns
// the file holds, in card-number order, stepped with sqlite3_step through a connection with the
// engine's settings, each card's bytes built as the export builds them (exporting::csvRows after
// the byte-order mark and the header; print::PdfCardWriter's pages, without a company) and
// written as they come to a new file at `target`, with write(2) in blocks of 64 KiB, made durable
// with fsync at the end. Returns how long it took, in nanoseconds, and the bytes written. Needs
// a QGuiApplication for the PDF pages. Throws std::runtime_error.
long long plainCardFile(const std::filesystem::path& database, CardFileKind kind,
                        const std::filesystem::path& target, std::size_t* bytes);

}  // namespace benchsupport
