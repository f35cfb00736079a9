#include "platform/QtServices.h"

#include <sys/statvfs.h>

#include <QDesktopServices>
#include <QFileInfo>

namespace platform {

bool DesktopShell::Open(const QUrl& url) {
    // The desktop opens files through a helper it starts and does not wait for; a file that
    // is not there would fail unseen, so that is checked here.
    if (url.isLocalFile() && !QFileInfo::exists(url.toLocalFile())) {
        return false;
    }
    return QDesktopServices::openUrl(url);
}

QDateTime SystemClock::Now() const { return QDateTime::currentDateTime(); }

std::optional<std::uint32_t> StatvfsVolumes::SerialNumber(const std::string& root) {
    struct statvfs info {};
    if (::statvfs(root.c_str(), &info) != 0) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(info.f_fsid & 0xFFFFFFFFu);
}

}  // namespace platform
