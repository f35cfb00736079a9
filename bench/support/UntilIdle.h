#pragma once

#include "bench/support/Clock.h"

namespace benchsupport {

// Runs passes of the event loop until one finds nothing to do: every posted event, window
// system event (expose), due timer and paint has been handled. Returns the number of passes
// that did something. Stops after `maxPasses`, so a window that keeps itself busy cannot hang a
// benchmark.
int processEventsUntilIdle(int maxPasses = 10000);

}  // namespace benchsupport
