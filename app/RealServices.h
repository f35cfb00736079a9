#pragma once

#include "platform/CupsDestinationOpener.h"
#include "platform/CupsPrinters.h"
#include "platform/Platform.h"
#include "platform/QtDialogs.h"
#include "platform/QtFileDialogs.h"
#include "platform/QtServices.h"

// The platform services the program runs on: Qt's boxes, file dialogs, sounds and desktop, the
// system clock, the volume serial from statvfs, and the printers and print jobs of CUPS.
struct RealServices {
    platform::QtDialogs dialogs;
    platform::QtSound sound;
    platform::DesktopShell shell;
    platform::SystemClock clock;
    platform::StatvfsVolumes volumes;
    platform::CupsPrinters printers;
    platform::CupsDestinationOpener destinations;
    platform::QtFileDialogs files;

    platform::Platform Get() {
        return platform::Platform{dialogs, sound,    shell,        clock,
                                  volumes, printers, destinations, files};
    }
};
