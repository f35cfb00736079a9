#pragma once

#include <QObject>

#include "platform/Services.h"

namespace platform {

// Plays WAV files through Qt Multimedia, each in its own sound effect that deletes itself when
// it has played, so the caller never waits.
class QtSound : public QObject, public Sound {
    Q_OBJECT
public:
    explicit QtSound(QObject* parent = nullptr) : QObject(parent) {}
    void Play(const QString& fileName) override;
};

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
