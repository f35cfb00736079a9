/*
 * Builds the text of a time clock file in memory and can put such bytes into a temporary file that
 * lasts as long as its object. The content depends on the arguments alone, so equal arguments give
 * equal bytes. Employees are numbered from 0, and their keys come from the same two generators in
 * the punches and in clockKey, so a caller can look up employee n's punches by key.
 */
#include "bench/support/AfdFiles.h"

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "timeclock/Crc16.h"

namespace benchsupport {

namespace {

// Valid CPFs and PIS numbers, made from a running number.
std::string cpfOf(int n) {
    std::string d = std::to_string(100000000 + n * 7919).substr(0, 9);
    // The second pass also weighs the digit the first one appended. For n = 0 the base is
    // 100000000: 1*10 = 10 gives rest 10 and digit 1, then 1*11 + 1*2 = 13 gives rest 2 and digit
    // 9, so 10000000019.
    for (int count : {9, 10}) {
        int sum = 0;
        for (int i = 0; i < count; ++i) {
            sum += (d[static_cast<std::size_t>(i)] - '0') * (count + 1 - i);
        }
        const int rest = sum % 11;
        d += static_cast<char>('0' + (rest < 2 ? 0 : 11 - rest));
    }
    return d;
}

std::string pisOf(int n) {
    static constexpr int kWeights[10] = {3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    // The sum must fit an int: with 32 bits, n may go up to 9047.
    std::string d = std::to_string(1200000000 + n * 104729).substr(0, 10);
    int sum = 0;
    for (int i = 0; i < 10; ++i) {
        sum += (d[static_cast<std::size_t>(i)] - '0') * kWeights[i];
    }
    // v runs from 1 to 11, and 10 and 11 become 0. For n = 0, 1*3 + 2*2 = 7 gives v = 4.
    const int v = 11 - sum % 11;
    return d + static_cast<char>('0' + (v >= 10 ? 0 : v));
}

// Cuts text longer than `width` as well as filling shorter text.
std::string padded(std::string text, std::size_t width) {
    text.resize(width, ' ');
    return text;
}

std::string withCrc(std::string record) {
    char hex[5];
    // Leading zeros are kept, so the code takes four characters whatever its value.
    std::snprintf(hex, sizeof hex, "%04X", timeclock::crc16Modbus(record));
    return record + hex;
}

}  // namespace

std::string clockKey(timeclock::Layout layout, int n) {
    return layout == timeclock::Layout::Portaria671 ? cpfOf(n) : pisOf(n);
}

std::string clockFile(timeclock::Layout layout, int first, int last, int employees) {
    const bool p671 = layout == timeclock::Layout::Portaria671;
    const bool p595 = layout == timeclock::Layout::Portaria595;
    std::string out;
    auto line = [&](const std::string& record) { out += record + "\r\n"; };
    if (p671) {
        line(
            withCrc(padded("00000000011"
                           "12345678000195" +
                               std::string(14, ' ') + padded("Padaria Pao de Acucar Ltda", 150) +
                               "00004000070001234" +
                               "2021-01-01"
                               "2021-12-31"
                               "2022-01-01T08:00:00-0300"
                               "003"
                               "1" +
                               "11222333000181" + padded("Modelo", 30),
                           298)));
    } else {
        const std::string h = padded(
            "00000000011"
            "12345678000195"
            "123456789012" +
                padded("Padaria Pao de Acucar Ltda", 150) +
                "00004000070001234"
                "01012021"
                "31122021"
                "01012022"
                "0800",
            232);
        line(p595 ? withCrc(h) : h);
    }
    long nsr = 1;
    long punches = 0;
    char text[64];
    using namespace std::chrono;
    const local_days from{year{2021} / first / 1};
    // std::chrono::last is spelled out because the parameter `last` hides it. A `first` after
    // `last` leaves the loop without days, and the file holds just header and trailer.
    const local_days to{year{2021} / month(static_cast<unsigned>(last)) / std::chrono::last};
    for (local_days d = from; d <= to; d += days{1}) {
        if (weekday{d} == Sunday) {
            continue;
        }
        const year_month_day ymd{d};
        for (int minuteOfDay : {8 * 60, 12 * 60, 13 * 60, 17 * 60}) {
            for (int e = 0; e < employees; ++e) {
                // Shifts the punch by -10 to +9 minutes. Employee 3 on day 4 gives (21 + 4) % 20 =
                // 5, so 08:00 becomes 07:55.
                const int m =
                    minuteOfDay - 10 + (e * 7 + static_cast<int>(unsigned(ymd.day()))) % 20;
                std::string record;
                if (p671) {
                    std::snprintf(text, sizeof text, "%09ld3%04d-%02u-%02uT%02d:%02d:00-0300", nsr,
                                  int(ymd.year()), unsigned(ymd.month()), unsigned(ymd.day()),
                                  m / 60, m % 60);
                    record = withCrc(text + cpfOf(e) + " ");
                } else {
                    std::snprintf(text, sizeof text, "%09ld3%02u%02u%04d%02d%02d", nsr,
                                  unsigned(ymd.day()), unsigned(ymd.month()), int(ymd.year()),
                                  m / 60, m % 60);
                    // The leading 0 widens the 11-digit key to 12 characters; the 671 record gets
                    // there with a trailing space.
                    record = text + ("0" + pisOf(e));
                    record = p595 ? withCrc(record) : record;
                }
                line(record);
                ++nsr;
                ++punches;
            }
        }
    }
    std::snprintf(text, sizeof text, "999999999%09d%09ld%09d%09d", 0, punches, 0, 0);
    std::string trailer = text;
    trailer += p671 ? "000000000000000000" : p595 ? "000000000" : "";
    line(trailer + "9");
    return out;
}

TempFile::TempFile(const std::string& bytes) {
    path_ = (std::filesystem::temp_directory_path() / "dalvek-afd-bench-XXXXXX").string();
    // mkstemp writes the chosen name over the X's in path_, so path_ names the real file from here
    // on.
    const int fd = ::mkstemp(path_.data());
    if (fd < 0) {
        throw std::runtime_error("mkstemp");
    }
    ::close(fd);
    // The stream is a temporary, closed at the end of this statement, before the constructor
    // returns.
    std::ofstream(path_, std::ios::binary) << bytes;
}

TempFile::~TempFile() {
    // With an error code, a failed removal doesn't throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove(path_, ec);
}

}  // namespace benchsupport
