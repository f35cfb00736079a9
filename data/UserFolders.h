#pragma once

#include <filesystem>

namespace data {

// A folder of the user's, by the desktop's rule: $<variable> when it holds an absolute path,
// else `underHome` inside the home folder ($HOME, or the user's entry without it).
std::filesystem::path userFolder(const char* variable, const std::filesystem::path& underHome);

}  // namespace data
