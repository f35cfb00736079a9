/*
 * Writes printout bytes straight to a device through a file descriptor. fd_ holds the open
 * descriptor, or -1 once closed, which makes Write after Close an error, a second Close harmless
 * and the destructor release only what is still open.
 */
#include "platform/DeviceDestination.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace platform {
namespace {

// Call it right after the failing call, before anything else can change errno.
std::runtime_error systemFailure(const std::string& path) {
    return std::runtime_error(path + ": " + std::strerror(errno));
}

}  // namespace

std::unique_ptr<DeviceDestination> DeviceDestination::Open(const std::string& path) {
    // O_APPEND: on a device it changes nothing; on a plain file it keeps what was printed.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        throw systemFailure(path);
    }
    return std::unique_ptr<DeviceDestination>(new DeviceDestination(path, fd));
}

void DeviceDestination::Write(std::string_view bytes) {
    if (fd_ < 0) {
        throw std::logic_error("DeviceDestination::Write after Close");
    }
    while (!bytes.empty()) {
        // A write may take only part of the bytes; the rest goes round again.
        const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw systemFailure(path_);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

void DeviceDestination::Close() {
    if (fd_ < 0) {
        return;
    }
    const int fd = fd_;
    // Cleared before the call: even if close fails, the destructor must not close a number that
    // may by then belong to another file.
    fd_ = -1;
    if (::close(fd) != 0) {
        throw systemFailure(path_);
    }
}

DeviceDestination::~DeviceDestination() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

}  // namespace platform
