#include "platform/QtServices.h"

#include <sys/statvfs.h>

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QSoundEffect>

namespace platform {

void QtSound::Play(const QString& fileName) {
    const QString path = QDir::current().absoluteFilePath(fileName);
    if (!QFileInfo(path).isFile()) {
        QApplication::beep();
        return;
    }
    auto* effect = new QSoundEffect(this);
    connect(effect, &QSoundEffect::playingChanged, effect, [effect] {
        if (!effect->isPlaying()) {
            effect->deleteLater();
        }
    });
    connect(effect, &QSoundEffect::statusChanged, effect, [effect] {
        if (effect->status() == QSoundEffect::Error) {
            QApplication::beep();
            effect->deleteLater();
        }
    });
    effect->setSource(QUrl::fromLocalFile(path));
    effect->play();
}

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
