#pragma once

#include <chrono>
#include <functional>

#include "platform/Services.h"

namespace platform {

// The desktop's open action. A file is handed to xdg-open, the desktop's own opener, and is
// taken as opened unless xdg-open fails to start or ends with a failure within `grace`: once it
// opens the file it may wait until its viewer is closed, so it is never waited for, and a
// failure after that time is not one of opening. Any other address (a mail link) goes through
// QDesktopServices, whose answer is whether the desktop took it.
class DesktopShell : public Shell {
public:
  static constexpr std::chrono::milliseconds kGrace{5000};

  explicit DesktopShell(std::chrono::milliseconds grace = kGrace) : grace_(grace) {}
  void Open(const QUrl& url, QObject* context, std::function<void(bool opened)> opened) override;

private:
  std::chrono::milliseconds grace_;
};

class SystemClock : public Clock {
public:
    QDateTime Now() const override;
};

// The volume serial number: the low 32 bits of the file system id that statvfs() reports.
class StatvfsVolumes : public Volumes {
public:
    std::optional<std::uint32_t> SerialNumber(const std::string& root) override;
};

}  // namespace platform
