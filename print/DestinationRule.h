#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace print {

// The destination that one installed printer's display name stands for: "LPT1" when the name
// contains "LPT" (upper case, anywhere); otherwise, when it contains two backslashes, the part
// of the name from the first two backslashes to its end; otherwise nothing.
std::optional<std::string> destinationFor(std::string_view displayName);

// The destination list: destinationFor of each display name, in their order, leaving out the
// names that stand for nothing. Equal destinations are kept, never merged.
std::vector<std::string> destinationList(const std::vector<std::string>& displayNames);

}  // namespace print
