#pragma once

#include "platform/Printers.h"

namespace platform {

// The installed printers are the queues of the default CUPS server (cupsServer(), which
// honours CUPS_SERVER), in CUPS's order, named as cupsDisplayName says: a queue on a parallel
// port "<queue> em LPT<N+1>:", any other its network path "\\<host>\<queue>".
class CupsPrinters final : public Printers {
public:
    // Never throws: a server that cannot be reached lists no printer.
    std::vector<std::string> InstalledPrinterNames() override;
};

}  // namespace platform
