#pragma once

#include <cstdint>
#include <string_view>

#include "timeclock/AfdReader.h"
#include "timeclock/Crc16.h"

namespace timeclock::testing {

// For the tests and the fuzzer only: the other ways the reader and the check codes have, so a
// test can compare them with the ways taken.

// The reader takes the usual punch at once, every other line (and any punch in doubt) the whole
// way; this reads every line the whole way. It returns and throws exactly what readAfd does.
AfdFile readAfdLineByLine(std::string_view bytes, const ReadOptions& options = {});

// The check code by the tables alone, as a processor without carry-less multiplication works
// it out: the same as crc16Kermit or crc16Modbus.
std::uint16_t crc16ByTables(CrcVariant variant, std::string_view bytes);

}  // namespace timeclock::testing
