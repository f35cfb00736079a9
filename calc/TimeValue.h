#pragma once

#include <compare>
#include <cstdint>

namespace calc {

// A time of day or a duration, held as a whole number of seconds so that sums, differences
// and comparisons are exact. 0 is 00:00:00; 24 hours is 86 400 seconds.
class TimeValue {
public:
    static constexpr std::int64_t kSecondsPerDay = 86400;

    constexpr TimeValue() = default;
    static constexpr TimeValue FromSeconds(std::int64_t seconds) { return TimeValue(seconds); }
    static constexpr TimeValue FromHMS(std::int64_t h, std::int64_t m, std::int64_t s = 0) {
        return TimeValue(h * 3600 + m * 60 + s);
    }

    constexpr std::int64_t Seconds() const { return seconds_; }

    // The value as a time of day: whole days dropped, always in 0 .. 86 399.
    constexpr std::int64_t SecondsOfDay() const {
        const std::int64_t r = seconds_ % kSecondsPerDay;
        return r < 0 ? r + kSecondsPerDay : r;
    }

    constexpr TimeValue operator+(TimeValue o) const { return TimeValue(seconds_ + o.seconds_); }
    constexpr TimeValue operator-(TimeValue o) const { return TimeValue(seconds_ - o.seconds_); }
    constexpr TimeValue& operator+=(TimeValue o) {
        seconds_ += o.seconds_;
        return *this;
    }
    constexpr auto operator<=>(const TimeValue&) const = default;

private:
    constexpr explicit TimeValue(std::int64_t seconds) : seconds_(seconds) {}
    std::int64_t seconds_ = 0;
};

}  // namespace calc
