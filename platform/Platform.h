#pragma once

#include "platform/Dialogs.h"
#include "platform/FileDialogs.h"
#include "platform/Printers.h"
#include "platform/Services.h"
#include "print/Destination.h"

namespace platform {

// What the main window needs of the platform, handed to it at construction: the program
// passes the real services, the tests their fakes.
struct Platform {
    Dialogs& dialogs;
    Sound& sound;
    Shell& shell;
    Clock& clock;
    Volumes& volumes;
    Printers& printers;
    print::DestinationOpener& destinations;
    FileDialogs& files;
    DeviceReadiness& devices;  // when the sounds and printers can be used without waiting
};

}  // namespace platform
