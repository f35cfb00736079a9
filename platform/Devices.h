#pragma once

#include <memory>

#include "platform/Printers.h"
#include "platform/Services.h"
#include "print/Destination.h"

namespace platform {

// The services that need the large libraries: the sounds (Qt Multimedia) and the printers and
// their jobs (libcups). They live in a module of their own (dalvek-dispositivos.so), which the
// program loads on a thread of its own while it starts (DeviceModule), so that loading those
// libraries never delays the window.
class Devices {
  public:
    virtual ~Devices() = default;
    // A sound player, made on the GUI thread once the application object exists; its owner
    // destroys it before the application object.
    virtual std::unique_ptr<Sound> MakeSound() = 0;
    // Usable from any one thread at a time.
    virtual Printers& InstalledPrinters() = 0;
    virtual print::DestinationOpener& Destinations() = 0;
};

// What the module exports, by these names, with C linkage: its interface version (a module of
// another version is not used), and the maker of its services (never nullptr).
inline constexpr const char* kDevicesVersionSymbol = "dalvek_devices_version";
inline constexpr const char* kMakeDevicesSymbol = "dalvek_make_devices";
inline constexpr int kDevicesVersion = 1;
using DevicesVersionFunction = int();
using MakeDevicesFunction = Devices*();

}  // namespace platform
