#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A print queue of the CUPS server and the device it prints to.
struct CupsQueue {
    std::string name;
    std::string deviceUri;  // empty when CUPS gives none (a class, a remote queue)
};

// The queues of the default CUPS server (cupsServer(), which honours CUPS_SERVER), in CUPS's
// order; instances set up with lpoptions are the same queue and are left out. Empty when the
// server cannot be reached.
std::vector<CupsQueue> cupsQueues();

// The number N of a parallel port device "parallel:/dev/lpN" (the digits that end the device
// path; 0 when there are none); nothing for a device that is not a parallel port.
std::optional<unsigned> parallelPortNumber(std::string_view deviceUri);

// The host name of the default CUPS server as the printer names show it: "localhost" for the
// local scheduler, whether it is reached through its socket or by that name; otherwise the
// server's name without its port.
std::string cupsServerHost();

// The display name of a queue: "<queue> em LPT<N+1>:" for a queue on parallel port N,
// otherwise its network path "\\<host>\<queue>".
std::string cupsDisplayName(const CupsQueue& queue, std::string_view host);

}  // namespace platform
