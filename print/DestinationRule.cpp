/*
 * Finds print destinations by substring search in printer display names; the list function applies
 * the single-name rule to each entry.
 */
#include "print/DestinationRule.h"

namespace print {

std::optional<std::string> destinationFor(std::string_view displayName) {
    // Tested first, so a name such as \\srv\LPT2 gives "LPT1" and not its network path.
    if (displayName.find("LPT") != std::string_view::npos) {
        return std::string("LPT1");
    }
    if (const auto at = displayName.find("\\\\"); at != std::string_view::npos) {
        return std::string(displayName.substr(at));
    }
    return std::nullopt;
}

std::vector<std::string> destinationList(const std::vector<std::string>& displayNames) {
    std::vector<std::string> list;
    for (const auto& name : displayNames) {
        if (auto destination = destinationFor(name)) {
            list.push_back(std::move(*destination));
        }
    }
    return list;
}

}  // namespace print
