#pragma once

#include <array>
#include <optional>
#include <string>

#include "calc/TimeValue.h"

namespace calc {

// One card row of FICHA as the printout reads it. An empty optional is a column without a
// value: a day prints as 0, a time as 00:00:00 and a text as nothing. Texts are UTF-8.
struct CardRow {
    static constexpr int kDays = 31;

    std::optional<std::string> NOME;
    std::optional<std::string> MES;
    // Entry k - 1 holds the column of day k (DIA1 to DIA31, and so on).
    std::array<std::optional<int>, kDays> DIA{};
    std::array<std::optional<calc::TimeValue>, kDays> H_NOTURNA{};
    std::array<std::optional<calc::TimeValue>, kDays> H_EXTRA{};
    std::optional<std::string> T_HNOTURNA;
    std::optional<std::string> T_EXTRA;
    std::optional<std::string> T_HDIURNA;
    std::optional<std::string> H_MENOR;
    bool operator==(const CardRow&) const = default;
};

}  // namespace calc
