#pragma once

#include "platform/Services.h"

namespace platform {

// The desktop's open action, through QDesktopServices.
class DesktopShell : public Shell {
public:
    bool Open(const QUrl& url) override;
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
