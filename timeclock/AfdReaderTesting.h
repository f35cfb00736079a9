#pragma once

#include <string_view>

#include "timeclock/AfdReader.h"

namespace timeclock::testing {

// For the reader's tests and its fuzzer only. The reader takes the usual punch at once, every
// other line (and any punch in doubt) the whole way; this reads every line the whole way, so a
// test can compare the two: it returns and throws exactly what readAfd does.
AfdFile readAfdLineByLine(std::string_view bytes, const ReadOptions& options = {});

}  // namespace timeclock::testing
