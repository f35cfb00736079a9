// The module of the services that need Qt Multimedia and libcups (see Devices.h). Nothing else
// links these libraries, so the program loads them only through this module.
#include "platform/CupsDestinationOpener.h"
#include "platform/CupsPrinters.h"
#include "platform/Devices.h"
#include "platform/QtSound.h"

namespace {

class ModuleDevices final : public platform::Devices {
  public:
    std::unique_ptr<platform::Sound> MakeSound() override {
        return std::make_unique<platform::QtSound>();
    }
    platform::Printers& InstalledPrinters() override { return printers_; }
    print::DestinationOpener& Destinations() override { return destinations_; }

  private:
    platform::CupsPrinters printers_;
    platform::CupsDestinationOpener destinations_;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) int dalvek_devices_version() {
    return platform::kDevicesVersion;
}

extern "C" __attribute__((visibility("default"))) platform::Devices* dalvek_make_devices() {
    return new ModuleDevices();
}
