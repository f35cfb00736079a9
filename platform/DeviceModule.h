#pragma once

#include <QObject>
#include <QPointer>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Devices.h"
#include "platform/Services.h"

namespace platform {

// The module of the sounds and printers (Devices.h). It is loaded on a thread of its own when
// first asked for (WhenReady), which also asks for the installed printers once, so that the
// window, on the screen by then, goes on meanwhile; whatever needs the module before it is
// ready waits for it. A module that cannot be loaded (missing, of another version, a library it
// needs missing) leaves the program working without sounds and printers: the reason goes to the
// standard error stream once.
class DeviceModule final : public DeviceReadiness {
  public:
    // Loads nothing yet. Make it on the GUI thread, with the application object. Never throws.
    explicit DeviceModule(std::filesystem::path file);
    // Waits for the loading thread; the module itself stays loaded until the process ends.
    ~DeviceModule() override;
    DeviceModule(const DeviceModule&) = delete;
    DeviceModule& operator=(const DeviceModule&) = delete;

    // The module beside the running program, else `installed` (the program folder chosen when
    // it was built). Never throws.
    static std::filesystem::path locate(const std::filesystem::path& installed);

    void WhenReady(QObject* context, std::function<void()> ready) override;
    void WaitUntilReady() override { Get(); }

    // The module's services, loading it now if that has not started; nullptr when it could not
    // be loaded.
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
    void startLoading();
    void deliver();

    std::filesystem::path file_;
    QObject gui_;  // the loading thread hands the result over through its event queue
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> waiting_;
    std::future<Loaded> loading_;
    std::optional<Loaded> loaded_;
    bool printersTaken_ = false;
};

// The services of the module, each forwarding to it (loading it first if need be), and standing
// in for it when it could not be loaded: a sound plays the platform's default sound, no printer
// is installed, and no destination opens.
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
