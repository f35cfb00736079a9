#pragma once

#include <string>

#include "calc/TimeValue.h"

namespace calc {

// Appends "hh:mm:ss" of the value as a time of day (whole days dropped), eight characters:
// the same text as calc::formatHHMMSS, written straight into out, since a card prints 62 times.
void appendTimeOfDay(std::string& out, TimeValue value);

}  // namespace calc
