#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "timeclock/AfdReader.h"

// Writes time clock files for the tests, record by record and field by field, as the layouts
// place them: positions 1-based and inclusive, each field filled from the left and padded with
// blanks. A record's check code is worked out here, bit by bit, independently of the reader.
namespace afdtest {

enum class Encoding { Latin1, Utf8 };
enum class Crc { Kermit, Modbus };

std::uint16_t kermitBitwise(std::string_view bytes);
std::uint16_t modbusBitwise(std::string_view bytes);

struct Stamp {
    int year, month, day, hour, minute;
};

// One line of the file: a record and how it is written.
struct Line {
    std::u32string chars;  // the record's characters
    bool withCrc = false;  // a check code in the last four positions
    Crc crc = Crc::Modbus;
    bool lowerCaseHex = false;
    bool badCrc = false;  // the check code written one off
    Encoding encoding = Encoding::Latin1;
    std::optional<std::size_t> cutTo;  // only the first characters written
    std::optional<std::string> raw;    // these bytes instead of the record
    std::string extra;                 // bytes written after the record

    // Puts `text` (UTF-8 here) at positions from..to, padded with blanks; throws when it does
    // not fit.
    Line& put(std::size_t from, std::size_t to, std::string_view text);
    std::string bytes() const;
};

// "12345678909 " and "012345678909": a 671 CPF field both ways.
std::string cpfField(std::string_view cpf);
std::string cpfFieldZero(std::string_view cpf);
// The 1510 PIS field: "0" + PIS, "9" + CPF, "8" + CPF's first ten + the PIS digit over them.
std::string pisField(std::string_view pis);
std::string cpfIn1510Field(std::string_view cpf);
std::string cpfIn1510EightField(std::string_view cpf);

class AfdBuilder {
  public:
    explicit AfdBuilder(timeclock::Layout layout, Crc crc = Crc::Modbus);

    Line& header() { return lines_.front(); }
    Line& employer(std::string_view name, std::string_view place = "Rua das Flores, 10");
    Line& employee(char operation, std::string_view keyField, std::string_view name,
                   Encoding encoding = Encoding::Latin1);
    Line& punch(Stamp when, std::string_view keyField);
    Line& punch7(Stamp when, std::string_view cpfField);  // 671 REP-P
    Line& clockSet(Stamp before, Stamp after);
    Line& event(std::string_view code = "01");
    // Counts the records added so far, by type.
    Line& trailer();
    Line& signature(bool padded = true);
    Line& raw(std::string bytes);
    void skipNsr(int count = 1) { nextNsr_ += count; }
    void setNextNsr(std::int64_t nsr) { nextNsr_ = nsr; }
    std::int64_t nextNsr() const { return nextNsr_; }

    std::string bytes(std::string_view lineEnd = "\r\n") const;
    std::filesystem::path write(const std::filesystem::path& path,
                                std::string_view lineEnd = "\r\n") const;

    timeclock::Layout layout() const { return layout_; }
    bool is671() const { return layout_ == timeclock::Layout::Portaria671; }

  private:
    Line& record(char type, std::size_t length1510);
    std::string dateTime(Stamp s) const;  // 671: 24 characters; 1510: ddmmaaaahhmm

    timeclock::Layout layout_;
    Crc crc_;
    std::int64_t nextNsr_ = 1;
    std::vector<Line> lines_;
};

std::string nsr9(std::int64_t nsr);

}  // namespace afdtest
