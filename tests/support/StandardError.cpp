/*
 * Puts a temporary file in the place of descriptor 2 and keeps a duplicate of the old one for the
 * way back. Stderr is flushed before each switch or read, so buffered text ends up on the right
 * side of it.
 */
#include "tests/support/StandardError.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>
#include <stdexcept>

namespace testsupport {

StandardErrorCapture::StandardErrorCapture() {
    std::fflush(stderr);
    file_ = std::tmpfile();
    saved_ = ::dup(STDERR_FILENO);
    if (file_ == nullptr || saved_ < 0 || ::dup2(::fileno(file_), STDERR_FILENO) < 0) {
        // The reason is copied first because the clean-up calls below may change errno.
        const std::string why = std::strerror(errno);
        if (saved_ >= 0) {
            ::close(saved_);
        }
        if (file_ != nullptr) {
            std::fclose(file_);
        }
        throw std::runtime_error("standard error cannot be redirected: " + why);
    }
}

StandardErrorCapture::~StandardErrorCapture() {
    // The text must be read before the file is closed.
    const std::string taken = Text();
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    std::fclose(file_);
    std::fwrite(taken.data(), 1, taken.size(), stderr);
    std::fflush(stderr);
}

std::string StandardErrorCapture::Text() const {
    std::fflush(stderr);
    std::string text;
    char buffer[4096];
    for (off_t at = 0;;) {
        // Descriptor 2 shares its file offset with file_. Reading by explicit position leaves that
        // offset alone, so later writes still go to the end.
        const ssize_t n = ::pread(::fileno(file_), buffer, sizeof buffer, at);
        if (n <= 0) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(n));
        at += n;
    }
    return text;
}

std::vector<std::string> StandardErrorCapture::Lines(std::string_view prefix) const {
    std::vector<std::string> lines;
    std::istringstream in(Text());
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with(prefix)) {
            lines.push_back(line);
        }
    }
    return lines;
}

}  // namespace testsupport
