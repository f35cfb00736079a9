#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace timeclock {

// The reader of the time clock's file (AFD): from its bytes to its records, its punches and a
// report of what was wrong with it. Plain C++, no window: the import runs it on a thread of its
// own and stores nothing when it throws.
//
// Three layouts, told apart by the header's length: Portaria 671 (302 characters), Portaria
// 1510 (232) and its Portaria 595 variant (236, a check code on every record). Lines end in LF
// or CR LF; blank lines are passed over; a UTF-8 byte-order mark at the start is dropped. Each
// line is text as timeclock/AfdText.h reads it. Check codes: timeclock/Crc16.h, either variant.
//
// A file that is an AFD is read to its end: each record that is wrong in any way (check code,
// length, a field that cannot be read, a date that does not exist, a CPF or PIS whose check
// digits fail, an unknown record type) is left out and reported with its line, and so are gaps
// and disorder in the NSR sequence, trailer counts that do not match, a missing trailer and
// lines after it. A CPF or PIS whose check digits fail is reported once, at its first line, with
// the number of records left out. The signature line of REP-A and REP-P clocks is passed over.

using LocalMinutes = std::chrono::local_time<std::chrono::minutes>;  // as written, zone ignored
using Date = std::chrono::year_month_day;

enum class Layout { Portaria671, Portaria1510, Portaria595 };

// "Portaria 671", "Portaria 1510", "Portaria 595".
std::string layoutName(Layout layout);

// One line of the report: the file's line (1-based; counting every line, blank ones too) and one
// Portuguese sentence, without the line number, so a report can show it in a column of its own.
struct Problem {
    std::int64_t line = 0;
    std::string text;
    bool operator==(const Problem&) const = default;
};

// The header (type 1). Text fields are UTF-8 with the blanks around them trimmed.
struct Header {
    char employerIdKind = ' ';  // '1' CNPJ, '2' CPF, as written
    std::string employerId;     // the CNPJ or CPF
    std::string employerSubId;  // CNO or CAEPF (671), CEI (1510 and 595)
    std::string companyName;
    std::string clockNumber;
    std::optional<Date> firstDate;  // none when it cannot be read (reported)
    std::optional<Date> lastDate;
    std::optional<LocalMinutes> generatedAt;
    std::string layoutVersion;  // 671 only: "003" or "004"
    char makerIdKind = ' ';     // 671 only
    std::string makerId;        // 671 only
    std::string clockModel;     // 671 only
    bool operator==(const Header&) const = default;
};

// The employer set or changed (type 2).
struct EmployerRecord {
    std::int64_t nsr = 0;
    std::int64_t line = 0;
    LocalMinutes when;
    char idKind = ' ';  // '1' CNPJ, '2' CPF
    std::string id;
    std::string subId;  // CNO or CAEPF (671), CEI (1510 and 595)
    std::string name;
    std::string place;
    bool operator==(const EmployerRecord&) const = default;
};

// An employee added, changed or removed in the clock (type 5).
struct EmployeeRecord {
    std::int64_t nsr = 0;
    std::int64_t line = 0;
    LocalMinutes when;
    char operation = 'I';  // 'I' added, 'A' changed, 'E' removed
    std::string key;       // CPF or PIS, 11 digits, check digits valid
    std::string name;
    bool operator==(const EmployeeRecord&) const = default;
};

// The clock's time set (type 4).
struct ClockSet {
    std::int64_t nsr = 0;
    std::int64_t line = 0;
    LocalMinutes before;
    LocalMinutes after;
    bool operator==(const ClockSet&) const = default;
};

// A punch: type 3 (REP-C and REP-A clocks, and every 1510 and 595 punch) or 7 (REP-P).
struct Punch {
    std::int64_t nsr = 0;
    std::int64_t line = 0;
    std::string key;  // the employee's CPF or PIS, 11 digits, check digits valid
    LocalMinutes when;
    char record = '3';  // '3' or '7'
    bool operator==(const Punch&) const = default;
};

struct AfdFile {
    Layout layout = Layout::Portaria671;
    Header header;
    std::vector<EmployerRecord> employers;  // each list in file order
    std::vector<EmployeeRecord> employees;
    std::vector<ClockSet> clockSets;
    std::vector<Punch> punches;
    std::int64_t eventsSkipped = 0;      // type 6 records, read only for their NSR
    std::int64_t lines = 0;              // lines in the file
    std::vector<Problem> problems;       // by line; at most ReadOptions::maxProblems of the
                                         // records' own, plus those about the whole file
    std::int64_t problemsNotListed = 0;  // records' problems beyond maxProblems
    bool operator==(const AfdFile&) const = default;
};

// The file is no AFD, or cannot be read: what() is one Portuguese sentence for the operator.
class AfdRefused : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The progress callback asked to stop.
class AfdCancelled : public std::runtime_error {
  public:
    AfdCancelled() : std::runtime_error("Leitura do AFD interrompida.") {}
};

// Limits, chosen well beyond any real clock's file: the longest record is 331 characters, and
// a year of 100 employees' punches is under 10 MB.
constexpr std::size_t kMaxLineBytes = 2048;                           // a longer line: refused
constexpr std::uint64_t kDefaultMaxFileBytes = 256ULL * 1024 * 1024;  // a larger file: refused

struct ReadOptions {
    std::uint64_t maxFileBytes = kDefaultMaxFileBytes;
    std::size_t maxProblems = 1000;
    // Called with the bytes read so far and the whole size after each quarter of a megabyte,
    // and once at the end, on the reading thread; false stops the reading.
    std::function<bool(std::uint64_t done, std::uint64_t total)> progress;
};

// Reads a whole AFD held in memory. Throws AfdRefused when it is not an AFD (empty, binary, a
// first line that is not a header of a known length, a line over kMaxLineBytes, larger than
// maxFileBytes, or a header of one layout over records of another and none of its own),
// AfdCancelled when the progress callback says stop, std::bad_alloc.
AfdFile readAfd(std::string_view bytes, const ReadOptions& options = {});

// Reads the file at `path` a piece at a time, so its size costs no more memory than its
// records. Throws as readAfd, and AfdRefused also when the file cannot be opened or read or is
// not a regular file (the system's reason in the sentence).
AfdFile readAfdFile(const std::filesystem::path& path, const ReadOptions& options = {});

}  // namespace timeclock
