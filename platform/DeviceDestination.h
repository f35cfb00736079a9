#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "print/Destination.h"

namespace platform {

// A printer device (such as /dev/lp0) opened for writing.
class DeviceDestination final : public print::Destination {
public:
    // Opens an existing device for writing; never creates a file.
    // Throws std::runtime_error with the system's text when it cannot be opened.
    static std::unique_ptr<DeviceDestination> Open(const std::string& path);

    // Throws std::runtime_error with the system's text when a write fails.
    void Write(std::string_view bytes) override;
    // Throws std::runtime_error with the system's text when closing fails.
    void Close() override;
    ~DeviceDestination() override;

private:
    DeviceDestination(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}

    std::string path_;
    int fd_ = -1;
};

}  // namespace platform
