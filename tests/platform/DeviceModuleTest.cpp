// The program's module of sounds and printers, loaded on a thread of its own as the program
// loads it, against a real scheduler; and the program without it.
#include "platform/DeviceModule.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <QThread>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "cupsd/CupsScheduler.h"

namespace {

using Names = std::vector<std::string>;

TEST(DeviceModule, ListsTheSchedulersPrintersAtOnceAndOpensTheirQueues) {
    testsupport::CupsScheduler cups;
    cups.AddQueue("matricial", "parallel:/dev/lp0");
    cups.AddQueue("rede", "capture:/rede");
    platform::DeviceModule module(DALVEK_DEVICES_MODULE);
    platform::ModulePrinters printers(module);
    platform::ModuleDestinations destinations(module);

    ASSERT_NE(module.Get(), nullptr);
    EXPECT_EQ(printers.InstalledPrinterNames(),
              (Names{"matricial em LPT1:", "\\\\localhost\\rede"}));
    // The list taken while loading serves once; the scheduler is asked again afterwards.
    cups.AddQueue("etiquetas", "capture:/etiquetas");
    EXPECT_EQ(printers.InstalledPrinterNames(),
              (Names{"\\\\localhost\\etiquetas", "matricial em LPT1:", "\\\\localhost\\rede"}));

    const auto destination = destinations.Open("\\\\localhost\\rede");
    destination->Write("Cartão\r\n");
    destination->Close();
    cups.WaitUntilIdle();
    EXPECT_EQ(cups.Captured("rede"), "Cartão\r\n");
    EXPECT_THROW(destinations.Open("\\\\localhost\\nenhuma"), std::runtime_error);
}

// Asked for, it loads on a thread of its own and then runs what waited for it on the GUI
// thread, for every context still there.
TEST(DeviceModule, RunsWhatWaitsForItOnTheGuiThreadOnceLoaded) {
    testsupport::CupsScheduler cups;
    cups.AddQueue("rede", "capture:/rede");
    platform::DeviceModule module(DALVEK_DEVICES_MODULE);
    QObject window;
    auto closed = std::make_unique<QObject>();
    std::vector<std::string> names;
    int others = 0;
    module.WhenReady(&window, [&] {
        EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
        names = platform::ModulePrinters(module).InstalledPrinterNames();
    });
    module.WhenReady(closed.get(), [&] { ++others; });
    closed.reset();
    EXPECT_TRUE(names.empty()) << "ran before the event loop did";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !names.empty(); }, 10000));
    EXPECT_EQ(names, Names{"\\\\localhost\\rede"});
    EXPECT_EQ(others, 0);
    // Ready now: at once.
    bool again = false;
    module.WhenReady(&window, [&] { again = true; });
    EXPECT_TRUE(again);
}

TEST(DeviceModule, WithoutItTheProgramListsNoPrinterAndOpensNoDestination) {
    for (const char* file : {"/nonexistent/dalvek-dispositivos.so", "/etc/hostname"}) {
        SCOPED_TRACE(file);
        platform::DeviceModule module(file);
        platform::ModulePrinters printers(module);
        platform::ModuleDestinations destinations(module);
        EXPECT_EQ(module.Get(), nullptr);
        EXPECT_TRUE(printers.InstalledPrinterNames().empty());
        try {
            destinations.Open("LPT1");
            ADD_FAILURE() << "a destination opened without the module";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Não há impressoras: o módulo de impressão não foi carregado.");
        }
    }
}

TEST(DeviceModule, IsLookedForBesideTheProgramFirst) {
    const std::filesystem::path installed = "/opt/outra-pasta/dalvek-teste-modulo.so";
    EXPECT_EQ(platform::DeviceModule::locate(installed), installed);
    const std::filesystem::path beside =
        std::filesystem::read_symlink("/proc/self/exe").parent_path() / installed.filename();
    std::ofstream(beside).put('\0');
    EXPECT_EQ(platform::DeviceModule::locate(installed), beside);
    std::filesystem::remove(beside);
}

}  // namespace
