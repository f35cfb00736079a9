#pragma once

#include <QDateTime>
#include <QString>
#include <QUrl>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class QObject;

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
    // Asks the desktop to open `url` and returns without waiting for it. `opened`, when given,
    // runs once on the GUI thread with whether the desktop opened it (false: it could not),
    // unless `context` is gone by then; it may run before Open returns.
    virtual void Open(const QUrl& url, QObject* context,
                      std::function<void(bool opened)> opened = {}) = 0;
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

// The sounds and the printers take a while to get ready (their libraries loaded, the printers
// asked for): the window asks for them once it is on the screen and goes on with them when they
// are ready, so that getting them ready never delays it.
class DeviceReadiness {
public:
    virtual ~DeviceReadiness() = default;
    // Gets the sounds and printers ready, if that has not started, and then runs `ready` on the
    // GUI thread, unless `context` is gone by then; at once when they are ready already.
    virtual void WhenReady(QObject* context, std::function<void()> ready) = 0;
    // Gets them ready now, waiting for it if it has started.
    virtual void WaitUntilReady() = 0;
};

}  // namespace platform
