// Importing a time clock's file: reading a year of punches of 50 employees (the AFD reader,
// check codes and all, then the pairing of the punches into days) against a plain read of the
// same file's lines with std::getline, in the same iterations. Aim: at most three times the
// plain read.
//
// Run: build/bench/bench_timeclock --benchmark_repetitions=5
// --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/support/AfdFiles.h"
#include "bench/support/Clock.h"
#include "timeclock/AfdReader.h"
#include "timeclock/Crc16.h"
#include "timeclock/Pairing.h"

namespace {

using benchsupport::TempFile;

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
    const TempFile file(benchsupport::clockFile(layout));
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
    state.counters["faults"] =
        static_cast<double>(faults) / static_cast<double>(state.iterations());
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(file.Path()));
    state.SetLabel(timeclock::layoutName(layout));
}

// The two steps apart, without a floor: where the time goes.
void BM_ReadAfdOnly(benchmark::State& state) {
    const TempFile file(benchsupport::clockFile(timeclock::Layout::Portaria671));
    for (auto _ : state) {
        benchmark::DoNotOptimize(timeclock::readAfdFile(file.Path()).punches.size());
    }
}

void BM_PairOnly(benchmark::State& state) {
    const TempFile file(benchsupport::clockFile(timeclock::Layout::Portaria671));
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
