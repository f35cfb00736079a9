#pragma once

#include <string>
#include <vector>

namespace platform {

// The installed printers, as display names, in the platform's order.
class Printers {
public:
    virtual ~Printers() = default;
    // Never throws: a platform that cannot list its printers lists none.
    virtual std::vector<std::string> InstalledPrinterNames() = 0;
};

}  // namespace platform
