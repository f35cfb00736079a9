#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

// The bytes of a file; empty when it cannot be read.
std::string fileContents(const std::filesystem::path& file);

// The file with exactly these bytes, its folder made when missing. Throws std::runtime_error
// when it cannot be written.
void writeBytes(const std::filesystem::path& file, std::string_view bytes);

// The names of the entries of a folder, sorted; none when there is no such folder.
std::vector<std::string> namesIn(const std::filesystem::path& folder);

}  // namespace testsupport
