/*
 * Reads the monotonic clock and the process's peak memory, and reduces collected durations to
 * medians. A benchmark adds its rounds to the sample classes and asks for medians when it wants
 * them; the sorting works on copies, so more samples can follow.
 */
#include "bench/support/Clock.h"

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace benchsupport {

long long monotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

long peakResidentKiB() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr) {
        return 0;
    }
    long kib = 0;
    char line[256];
    while (std::fgets(line, sizeof line, status) != nullptr) {
        if (std::strncmp(line, "VmHWM:", 6) == 0) {
            // Starts after the six characters of the label; atol skips the blanks and stops at the
            // unit, so "VmHWM:   5120 kB" gives 5120.
            kib = std::atol(line + 6);
            break;
        }
    }
    std::fclose(status);
    return kib;
}

double Samples::MedianUs() const {
    if (ns_.empty()) {
        return 0;
    }
    std::vector<long long> sorted = ns_;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t n = sorted.size();
    const double middle =
        n % 2 == 1
            ? static_cast<double>(sorted[n / 2])
            : (static_cast<double>(sorted[n / 2 - 1]) + static_cast<double>(sorted[n / 2])) / 2.0;
    return middle / 1000.0;
}

void PairedSamples::Add(long long operationNs, long long floorNs) {
    operation_.Add(operationNs);
    floor_.Add(floorNs);
    // A floor of zero gives no ratio, so ratios_ can be shorter than the two sample lists.
    if (floorNs > 0) {
        ratios_.push_back(static_cast<double>(operationNs) / static_cast<double>(floorNs));
    }
}

double PairedSamples::MedianRatio() const {
    if (ratios_.empty()) {
        return 0;
    }
    std::vector<double> sorted = ratios_;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t n = sorted.size();
    return n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2.0;
}

}  // namespace benchsupport
