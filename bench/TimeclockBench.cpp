// Importing a time clock's file: reading a year of punches of 50 employees (the AFD reader,
// check codes and all, then the pairing of the punches into days) against a plain read of the
// same file's lines with std::getline, in the same iterations. Aim: at most three times the
// plain read.
//
// Run: build/bench/bench_timeclock --benchmark_repetitions=5
// --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/support/Clock.h"
#include "timeclock/AfdReader.h"
#include "timeclock/Crc16.h"
#include "timeclock/Pairing.h"

namespace {

constexpr int kEmployees = 50;

// Valid CPFs and PIS numbers, made from a running number.
std::string cpfOf(int n) {
    std::string d = std::to_string(100000000 + n * 7919).substr(0, 9);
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
    std::string d = std::to_string(1200000000 + n * 104729).substr(0, 10);
    int sum = 0;
    for (int i = 0; i < 10; ++i) {
        sum += (d[static_cast<std::size_t>(i)] - '0') * kWeights[i];
    }
    const int v = 11 - sum % 11;
    return d + static_cast<char>('0' + (v >= 10 ? 0 : v));
}

std::string padded(std::string text, std::size_t width) {
    text.resize(width, ' ');
    return text;
}

std::string withCrc(std::string record) {
    char hex[5];
    std::snprintf(hex, sizeof hex, "%04X", timeclock::crc16Modbus(record));
    return record + hex;
}

// A year (2021) of four punches a working day, Monday to Saturday, for 50 employees, as one
// clock writes them: in time order, the employees interleaved, a minute or two apart.
std::string yearOfPunches(timeclock::Layout layout) {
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
    for (local_days d = local_days{year{2021} / 1 / 1}; d <= local_days{year{2021} / 12 / 31};
         d += days{1}) {
        if (weekday{d} == Sunday) {
            continue;
        }
        const year_month_day ymd{d};
        for (int minuteOfDay : {8 * 60, 12 * 60, 13 * 60, 17 * 60}) {
            for (int e = 0; e < kEmployees; ++e) {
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

class TempFile {
  public:
    explicit TempFile(const std::string& bytes) {
        path_ = (std::filesystem::temp_directory_path() / "dalvek-afd-bench-XXXXXX").string();
        const int fd = mkstemp(path_.data());
        if (fd < 0) {
            throw std::runtime_error("mkstemp");
        }
        ::close(fd);
        std::ofstream(path_, std::ios::binary) << bytes;
    }
    ~TempFile() { std::filesystem::remove(path_); }
    const std::string& Path() const { return path_; }

  private:
    std::string path_;
};

// The floor: every line of the file read with std::getline, its bytes counted.
std::size_t plainReadLines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string text;
    std::size_t bytes = 0;
    while (std::getline(in, text)) {
        bytes += text.size();
    }
    return bytes;
}

// A second reference: the same read, and each line's check code worked out (one variant, no
// comparison): what checking the file costs before anything is read from it.
std::size_t plainReadLinesWithCheckCodes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string text;
    std::size_t sum = 0;
    while (std::getline(in, text)) {
        sum += timeclock::crc16Modbus(
            std::string_view(text).substr(0, text.size() > 6 ? text.size() - 5 : 0));
    }
    return sum;
}

long minorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

std::size_t readAndPair(const std::string& path) {
    const timeclock::AfdFile file = timeclock::readAfdFile(path);
    const timeclock::Pairing pairing = timeclock::pairPunches(file.punches);
    if (!file.problems.empty() || !pairing.notes.empty()) {
        throw std::runtime_error("the benchmark's file has problems");
    }
    return pairing.days.size();
}

// Each iteration reads the file both ways, in turn first, then once more with only the check
// codes worked out; the ratio is the median of the iterations' own ratios.
void BM_ReadAndPairAfd(benchmark::State& state) {
    const auto layout = static_cast<timeclock::Layout>(state.range(0));
    const TempFile file(yearOfPunches(layout));
    benchsupport::Samples afd, floor, checked;
    std::vector<double> ratios;
    std::size_t days = 0;
    long faults = 0;
    bool floorFirst = false;
    for (auto _ : state) {
        long long plain = 0;
        long long read = 0;
        for (int turn = 0; turn < 2; ++turn) {
            const long long start = benchsupport::monotonicNs();
            if ((turn == 0) == floorFirst) {
                benchmark::DoNotOptimize(plainReadLines(file.Path()));
                plain = benchsupport::monotonicNs() - start;
            } else {
                const long faultsBefore = minorFaults();
                days = readAndPair(file.Path());
                benchmark::DoNotOptimize(days);
                read = benchsupport::monotonicNs() - start;
                faults += minorFaults() - faultsBefore;
            }
        }
        floorFirst = !floorFirst;
        const long long start = benchsupport::monotonicNs();
        benchmark::DoNotOptimize(plainReadLinesWithCheckCodes(file.Path()));
        checked.Add(benchsupport::monotonicNs() - start);
        afd.Add(read);
        floor.Add(plain);
        ratios.push_back(static_cast<double>(read) / static_cast<double>(plain));
    }
    std::sort(ratios.begin(), ratios.end());
    state.counters["afd_us"] = afd.MedianUs();
    state.counters["floor_us"] = floor.MedianUs();
    state.counters["with_crc_us"] = checked.MedianUs();
    state.counters["ratio"] = ratios.empty() ? 0 : ratios[ratios.size() / 2];
    state.counters["days"] = static_cast<double>(days);
    state.counters["faults"] = static_cast<double>(faults) / static_cast<double>(state.iterations());
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(file.Path()));
    state.SetLabel(timeclock::layoutName(layout));
}

// The two steps apart, without a floor: where the time goes.
void BM_ReadAfdOnly(benchmark::State& state) {
    const TempFile file(yearOfPunches(timeclock::Layout::Portaria671));
    for (auto _ : state) {
        benchmark::DoNotOptimize(timeclock::readAfdFile(file.Path()).punches.size());
    }
}

void BM_PairOnly(benchmark::State& state) {
    const TempFile file(yearOfPunches(timeclock::Layout::Portaria671));
    const timeclock::AfdFile afd = timeclock::readAfdFile(file.Path());
    for (auto _ : state) {
        benchmark::DoNotOptimize(timeclock::pairPunches(afd.punches).days.size());
    }
}

BENCHMARK(BM_ReadAndPairAfd)
    ->Arg(static_cast<int>(timeclock::Layout::Portaria671))
    ->Arg(static_cast<int>(timeclock::Layout::Portaria1510))
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAfdOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PairOnly)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
