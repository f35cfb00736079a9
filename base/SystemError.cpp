/*
 * Builds the message from the error number passed in, not from errno.
 */
#include "base/SystemError.h"

#include <cstring>

namespace base {

std::string systemError(const std::string& what, const std::filesystem::path& path, int err) {
    return what + " " + path.string() + ": " + std::strerror(err);
}

}  // namespace base
