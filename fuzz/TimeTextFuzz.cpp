// Fuzzes the time text parser: any bytes at all, and every text it accepts must be a time of
// day that its own display forms write back to the same value.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "calc/TimeText.h"

namespace {

void check(bool ok) {
    if (!ok) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto minutes = calc::parseTimeText(text);
    const auto seconds = calc::parseTimeTextWithSeconds(text);
    if (minutes) {
        check(seconds && *seconds == *minutes);  // the constants' parser reads it alike
        check(minutes->Seconds() >= 0 && minutes->Seconds() < 86400);
        check(minutes->Seconds() % 60 == 0);
        check(calc::parseTimeText(calc::formatHHMM(*minutes)) == minutes);
    }
    if (seconds) {
        check(seconds->Seconds() >= 0 && seconds->Seconds() < 86400);
        check(calc::parseTimeTextWithSeconds(calc::formatHHMMSS(*seconds)) == seconds);
    }
    return 0;
}
