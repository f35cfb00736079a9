#pragma once

#include <filesystem>
#include <string>

namespace base {

// "<what> <path>: <the system's text for err>", the text of a failed system call on a file.
// Never throws beyond std::bad_alloc.
std::string systemError(const std::string& what, const std::filesystem::path& path, int err);

}  // namespace base
