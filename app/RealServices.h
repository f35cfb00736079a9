#pragma once

#include "platform/DeviceModule.h"
#include "platform/Platform.h"
#include "platform/QtDialogs.h"
#include "platform/QtFileDialogs.h"
#include "platform/QtServices.h"

// The platform services the program runs on: Qt's boxes, file dialogs and desktop, the system
// clock, the volume serial from statvfs, and, through the devices module (loaded while the
// program starts), the sounds and the printers and print jobs of CUPS. Made after the
// application object and destroyed before it.
struct RealServices {
    explicit RealServices(platform::DeviceModule& module)
        : sound(module), printers(module), destinations(module), devices(module) {}

    platform::QtDialogs dialogs;
    platform::ModuleSound sound;
    platform::DesktopShell shell;
    platform::SystemClock clock;
    platform::StatvfsVolumes volumes;
    platform::ModulePrinters printers;
    platform::ModuleDestinations destinations;
    platform::QtFileDialogs files;
    platform::DeviceReadiness& devices;

    platform::Platform Get() {
        return platform::Platform{dialogs,  sound,        shell, clock,  volumes,
                                  printers, destinations, files, devices};
    }
};
