#pragma once

#include <vector>

namespace benchsupport {

// The monotonic clock in nanoseconds: the same clock in every process of the machine.
long long monotonicNs();

// The peak resident size of this process so far, in KiB (VmHWM), 0 when it cannot be read.
// Counted from the process's own program only: unlike the rusage that its parent gets from
// wait4, it leaves out the parent's pages that a spawned process shares until its exec.
long peakResidentKiB();

// Durations of the iterations of a benchmark, in nanoseconds.
class Samples {
  public:
    void Add(long long ns) { ns_.push_back(ns); }
    // The median in microseconds (0 without samples).
    double MedianUs() const;

  private:
    std::vector<long long> ns_;
};

// An operation and its floor measured in the same rounds: their medians, and the median of the
// ratios taken within each round (a "paired" ratio).
class PairedSamples {
  public:
    void Add(long long operationNs, long long floorNs);
    double OperationMedianUs() const { return operation_.MedianUs(); }
    double FloorMedianUs() const { return floor_.MedianUs(); }
    double MedianRatio() const;

  private:
    Samples operation_, floor_;
    std::vector<double> ratios_;
};

}  // namespace benchsupport
