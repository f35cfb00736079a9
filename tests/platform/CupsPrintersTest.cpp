/*
 * Checks how CUPS queues become the printer names shown to the user and the destinations derived
 * from them. The small functions are tested on fixed values: device URI to port number, queue to
 * display name, server setting to host name. The fixture then runs the same path against a real
 * scheduler. An empty or unreachable server must give an empty list.
 */
#include "platform/CupsPrinters.h"

#include <cups/cups.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "cupsd/CupsScheduler.h"
#include "platform/CupsQueues.h"
#include "print/DestinationRule.h"

namespace {

// Points libcups at a server for one test and back at its default afterwards.
class ServerGuard {
public:
    explicit ServerGuard(const char* server) { cupsSetServer(server); }
    // Null makes libcups choose its default again. The earlier setting isn't kept, so guards must
    // not be nested.
    ~ServerGuard() { cupsSetServer(nullptr); }
};

struct PortCase {
    const char* name;
    const char* deviceUri;
    // Counted from 0; nullopt means the device isn't a parallel port, which must stay distinct
    // from port 0.
    std::optional<unsigned> port;
};

// GoogleTest finds this by argument lookup and uses it in failure messages, in place of a dump of
// the struct's bytes.
void PrintTo(const PortCase& c, std::ostream* os) {
    *os << c.name;
}

class ParallelPortNumber : public testing::TestWithParam<PortCase> {};

TEST_P(ParallelPortNumber, ReadsTheDevice) {
    EXPECT_EQ(platform::parallelPortNumber(GetParam().deviceUri), GetParam().port);
}

// The scheme decides, in any case: "capture:/dev/lp0" has a parallel device's path but no port.
// Options after "?" are ignored, and a missing number counts as 0. The names become test name
// suffixes, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Uris, ParallelPortNumber,
                         testing::Values(PortCase{"lp0", "parallel:/dev/lp0", 0u},
                                         PortCase{"lp1", "parallel:/dev/lp1", 1u},
                                         PortCase{"lp12", "parallel:/dev/lp12", 12u},
                                         PortCase{"upperCaseScheme", "PARALLEL:/dev/lp3", 3u},
                                         PortCase{"withOptions", "parallel:/dev/lp2?wait=yes", 2u},
                                         PortCase{"noDigits", "parallel:/dev/lp", 0u},
                                         PortCase{"usb", "usb://EPSON/LX-350", std::nullopt},
                                         PortCase{"socket", "socket://10.0.0.7:9100", std::nullopt},
                                         PortCase{"capture", "capture:/dev/lp0", std::nullopt},
                                         PortCase{"none", "", std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CupsDisplayName, ParallelQueuesNameTheirPortOthersTheirPath) {
    EXPECT_EQ(platform::cupsDisplayName({"matricial", "parallel:/dev/lp0"}, "localhost"),
              "matricial em LPT1:");
    // Device numbers start at 0 and LPT numbers at 1, so lp1 is LPT2. The host appears only in the
    // names of queues that aren't parallel.
    EXPECT_EQ(platform::cupsDisplayName({"etiquetas", "parallel:/dev/lp1"}, "localhost"),
              "etiquetas em LPT2:");
    EXPECT_EQ(platform::cupsDisplayName({"rede", "socket://10.0.0.7:9100"}, "localhost"),
              "\\\\localhost\\rede");
    EXPECT_EQ(platform::cupsDisplayName({"classe", ""}, "printsrv"), "\\\\printsrv\\classe");
}

TEST(CupsServerHost, IsLocalhostForTheLocalSchedulerAndTheServerNameOtherwise) {
    struct Case {
        const char* server;
        const char* host;
    };
    // A socket path means the local scheduler. For a host, the port is cut off and the domain
    // kept.
    for (const Case& c : {Case{"/tmp/algum/cups.sock", "localhost"}, Case{"localhost", "localhost"},
                          Case{"localhost:631", "localhost"},
                          Case{"printsrv.example.com:8631", "printsrv.example.com"},
                          Case{"printsrv", "printsrv"}}) {
        const ServerGuard server(c.server);
        EXPECT_EQ(platform::cupsServerHost(), c.host) << c.server;
    }
}

class CupsPrintersTest : public testing::Test {
protected:
    testsupport::CupsScheduler cups;
};

// Through the real scheduler, in CUPS's order (by name), and on through the destination rule.
TEST_F(CupsPrintersTest, NamesParallelAndNetworkQueues) {
    // Added out of name order, so the sorted result below can't come from the order of creation.
    cups.AddQueue("matricial", "parallel:/dev/lp0");
    cups.AddQueue("rede", "capture:/rede");
    cups.AddQueue("etiquetas", "parallel:/dev/lp2");

    platform::CupsPrinters printers;
    const auto names = printers.InstalledPrinterNames();
    EXPECT_EQ(names, (std::vector<std::string>{
                         "etiquetas em LPT3:", "matricial em LPT1:", "\\\\localhost\\rede"}));
    // Both parallel queues turn into "LPT1", even the one on LPT3. The list keeps one entry per
    // name, duplicates included, so positions in the two lists still match.
    EXPECT_EQ(print::destinationList(names),
              (std::vector<std::string>{"LPT1", "LPT1", "\\\\localhost\\rede"}));
}

TEST_F(CupsPrintersTest, NoQueueListsNoPrinter) {
    platform::CupsPrinters printers;
    EXPECT_TRUE(printers.InstalledPrinterNames().empty());
}

TEST(CupsPrinters, AServerThatCannotBeReachedListsNoPrinter) {
    // No socket exists at this path, so the connection fails; that must give an empty list and not
    // an exception.
    const ServerGuard server("/nonexistent/dalvek/cups.sock");
    platform::CupsPrinters printers;
    EXPECT_TRUE(printers.InstalledPrinterNames().empty());
}

}  // namespace
