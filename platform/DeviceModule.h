#pragma once

#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Devices.h"

namespace platform {

// The module of the sounds and printers (Devices.h), loaded on a thread of its own as soon as
// the object is made, so the program's window comes up meanwhile; the thread also asks for the
// installed printers once, which the window lists at its first showing. A module that cannot be
// loaded (missing, of another version, a library it needs missing) leaves the program working
// without sounds and printers: its reason goes to the standard error stream once.
class DeviceModule {
  public:
    // Starts loading `file` (locate() finds the program's own). Never throws.
    explicit DeviceModule(const std::filesystem::path& file);
    // Waits for the thread; the module stays loaded until the process ends.
    ~DeviceModule();
    DeviceModule(const DeviceModule&) = delete;
    DeviceModule& operator=(const DeviceModule&) = delete;

    // The module beside the running program, else `installed` (the program folder chosen when
    // it was built). Never throws.
    static std::filesystem::path locate(const std::filesystem::path& installed);

    // The module's services; nullptr when it could not be loaded. Waits for the loading.
    Devices* Get();
    // The printers the loading thread listed, the first time only; afterwards nothing.
    std::optional<std::vector<std::string>> TakeFirstPrinterList();

  private:
    struct Loaded {
        Devices* devices = nullptr;
        std::vector<std::string> printers;
        std::string problem;
    };
    static Loaded load(const std::filesystem::path& file);

    std::future<Loaded> loading_;
    std::optional<Loaded> loaded_;
    bool printersTaken_ = false;
};

// The services of the module, each forwarding to it once it is loaded, and standing in for it
// when it could not be: a sound plays the platform's default sound, no printer is installed,
// and no destination opens.
class ModuleSound final : public Sound {
  public:
    explicit ModuleSound(DeviceModule& module) : module_(module) {}
    ~ModuleSound() override;
    void Play(const QString& fileName) override;

  private:
    DeviceModule& module_;
    std::unique_ptr<Sound> sound_;
};

class ModulePrinters final : public Printers {
  public:
    explicit ModulePrinters(DeviceModule& module) : module_(module) {}
    std::vector<std::string> InstalledPrinterNames() override;

  private:
    DeviceModule& module_;
};

class ModuleDestinations final : public print::DestinationOpener {
  public:
    explicit ModuleDestinations(DeviceModule& module) : module_(module) {}
    // Throws std::runtime_error as the module's opener does, and when there is no module.
    std::unique_ptr<print::Destination> Open(const std::string& name) override;

  private:
    DeviceModule& module_;
};

}  // namespace platform
