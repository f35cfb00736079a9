// The program's module of sounds and printers, loaded on a thread of its own as the program
// loads it, against a real scheduler; and the program without it.
#include "platform/DeviceModule.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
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
