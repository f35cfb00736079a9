/*
 * Cuts the time into three two-digit fields in a fixed buffer and appends that in one call,
 * without a temporary string.
 */
#include "calc/TimeOfDayText.h"

namespace calc {

void appendTimeOfDay(std::string& out, TimeValue value) {
    // At most 86399, so the hours stop at 23 and two digits hold each part.
    const auto s = value.SecondsOfDay();
    const int parts[3] = {static_cast<int>(s / 3600), static_cast<int>(s / 60 % 60),
                          static_cast<int>(s % 60)};
    char text[8] = {'0', '0', ':', '0', '0', ':', '0', '0'};
    for (int i = 0; i < 3; ++i) {
        text[3 * i] = static_cast<char>('0' + parts[i] / 10);
        text[3 * i + 1] = static_cast<char>('0' + parts[i] % 10);
    }
    out.append(text, sizeof text);
}

}  // namespace calc
