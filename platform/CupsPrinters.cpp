/*
 * Lists the default server's queues under their display names, and turns a standard exception on
 * the way into an empty list.
 */
#include "platform/CupsPrinters.h"

#include <exception>

#include "platform/CupsQueues.h"

namespace platform {

std::vector<std::string> CupsPrinters::InstalledPrinterNames() {
    try {
        const std::string host = cupsServerHost();
        std::vector<std::string> names;
        for (const auto& queue : cupsQueues()) {
            names.push_back(cupsDisplayName(queue, host));
        }
        return names;
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace platform
