#pragma once

#include <QDateTime>
#include <QString>
#include <QUrl>
#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// Plays a sound file, named relative to the current working folder, without waiting for it.
// A file that cannot be found plays the platform's default sound; nothing is ever shown.
class Sound {
public:
    virtual ~Sound() = default;
    virtual void Play(const QString& fileName) = 0;
};

// The desktop's "open" action on a file or a mail link.
class Shell {
public:
    virtual ~Shell() = default;
    // Returns false when the desktop could not open it.
    virtual bool Open(const QUrl& url) = 0;
};

// The current date and time.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime Now() const = 0;
};

// The serial number of a disk volume, given its root path.
class Volumes {
public:
    virtual ~Volumes() = default;
    // Nothing when the volume cannot be asked.
    virtual std::optional<std::uint32_t> SerialNumber(const std::string& root) = 0;
};

}  // namespace platform
