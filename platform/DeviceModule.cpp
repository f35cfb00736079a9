/*
 * Loads the sound and printing module on a background thread and hands its objects to the program.
 * startLoading puts the result in the future loading_; Get moves it once into loaded_, blocking if
 * the thread is still busy, and deliver then runs the callbacks kept by WhenReady. The Module
 * classes at the end each have their own answer when there are no devices: a beep, an empty list
 * or an exception.
 */
#include "platform/DeviceModule.h"

#include <dlfcn.h>

#include <QApplication>
#include <cstdio>
#include <stdexcept>
#include <system_error>

namespace platform {

DeviceModule::DeviceModule(std::filesystem::path file) : file_(std::move(file)) {}

DeviceModule::~DeviceModule() {
    // Waits while the members still exist, since the thread uses them. Once Get has taken the
    // result, the future is no longer valid and there is nothing to wait for.
    if (loading_.valid()) {
        loading_.wait();
    }
}

std::filesystem::path DeviceModule::locate(const std::filesystem::path& installed) {
    std::error_code ec;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        // A module beside the running program wins over the installed one.
        const std::filesystem::path beside = program.parent_path() / installed.filename();
        if (std::filesystem::exists(beside, ec)) {
            return beside;
        }
    }
    return installed;
}

DeviceModule::Loaded DeviceModule::load(const std::filesystem::path& file) {
    Loaded loaded;
    // Every symbol resolved now, on this thread; never unloaded, as its objects live on.
    void* module = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        const char* why = ::dlerror();
        loaded.problem = why != nullptr ? why : file.string();
        return loaded;
    }
    auto* version =
        reinterpret_cast<DevicesVersionFunction*>(::dlsym(module, kDevicesVersionSymbol));
    auto* make = reinterpret_cast<MakeDevicesFunction*>(::dlsym(module, kMakeDevicesSymbol));
    // The order matters: version is not called through a null pointer, and make runs only after
    // the versions agree.
    if (version == nullptr || make == nullptr || version() != kDevicesVersion) {
        loaded.problem = file.string() + ": not a module of this version of the program";
        return loaded;
    }
    try {
        loaded.devices = make();
        loaded.printers = loaded.devices->InstalledPrinters().InstalledPrinterNames();
    } catch (const std::exception& e) {
        loaded.problem = file.string() + ": " + e.what();
    }
    return loaded;
}

void DeviceModule::startLoading() {
    if (loading_.valid() || loaded_) {
        return;
    }
    try {
        // The call is posted before the result is returned, so deliver may start first; its Get
        // then waits.
        loading_ = std::async(std::launch::async, [this] {
            Loaded loaded = load(file_);
            // gui_ outlives this thread: the destructor waits for it.
            QMetaObject::invokeMethod(
                &gui_, [this] { deliver(); }, Qt::QueuedConnection);
            return loaded;
        });
    } catch (const std::system_error&) {
        // No thread to spare: loaded on the spot instead.
        std::promise<Loaded> now;
        // A filled promise lets Get and the destructor work as they do with a thread. deliver
        // stays queued, so no callback runs inside this call.
        now.set_value(load(file_));
        loading_ = now.get_future();
        QMetaObject::invokeMethod(
            &gui_, [this] { deliver(); }, Qt::QueuedConnection);
    }
}

void DeviceModule::WhenReady(QObject* context, std::function<void()> ready) {
    // Once loaded_ is set, ready runs at once, even if earlier callers still wait for deliver.
    if (loaded_) {
        ready();
        return;
    }
    waiting_.emplace_back(context, std::move(ready));
    startLoading();
}

void DeviceModule::deliver() {
    // Sets loaded_ before the callbacks run, so one that calls WhenReady is served at once instead
    // of joining the list.
    Get();
    auto waiting = std::move(waiting_);
    waiting_.clear();
    for (auto& [context, ready] : waiting) {
        if (context) {
            ready();
        }
    }
}

Devices* DeviceModule::Get() {
    if (!loaded_) {
        startLoading();
        loaded_ = loading_.get();
        if (!loaded_->problem.empty()) {
            std::fprintf(stderr, "Sistema Dalvek: sem sons e sem impressoras: %s\n",
                         loaded_->problem.c_str());
        }
    }
    return loaded_->devices;
}

std::optional<std::vector<std::string>> DeviceModule::TakeFirstPrinterList() {
    // The list read during loading is given out once; after that the caller must ask the module
    // again.
    if (Get() == nullptr || printersTaken_) {
        return std::nullopt;
    }
    printersTaken_ = true;
    return std::move(loaded_->printers);
}

ModuleSound::~ModuleSound() = default;

void ModuleSound::Play(const QString& fileName) {
    // Made on first use and kept; without devices it stays empty and each call beeps.
    if (!sound_) {
        Devices* devices = module_.Get();
        if (devices == nullptr) {
            QApplication::beep();
            return;
        }
        sound_ = devices->MakeSound();
    }
    sound_->Play(fileName);
}

std::vector<std::string> ModulePrinters::InstalledPrinterNames() {
    if (auto first = module_.TakeFirstPrinterList()) {
        return std::move(*first);
    }
    Devices* devices = module_.Get();
    return devices != nullptr ? devices->InstalledPrinters().InstalledPrinterNames()
                              : std::vector<std::string>{};
}

std::unique_ptr<print::Destination> ModuleDestinations::Open(const std::string& name) {
    Devices* devices = module_.Get();
    if (devices == nullptr) {
        throw std::runtime_error("Não há impressoras: o módulo de impressão não foi carregado.");
    }
    return devices->Destinations().Open(name);
}

}  // namespace platform
