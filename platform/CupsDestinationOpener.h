#pragma once

#include <string>

#include "print/Destination.h"

namespace platform {

// Opens the printout's destinations, each open one CUPS job (CupsPrintoutJob) that carries the
// dot-matrix bytes to a raw queue and a PDF document to every other:
// - "LPT1": the first queue of the default CUPS server (in CUPS's order) on a parallel port;
//   when there is none, the device parallelDevice (/dev/lp0) opened for writing, which takes
//   raw bytes;
// - "\\host\queue": the queue on the CUPS server host. "localhost", this machine's name and the
//   default server's own name stand for the default server (cupsServer(), which honours
//   CUPS_SERVER); any other host is reached on the IPP port (ippPort()).
class CupsDestinationOpener final : public print::DestinationOpener {
public:
    explicit CupsDestinationOpener(std::string parallelDevice = "/dev/lp0");

    // Throws std::runtime_error when the destination text names neither form, or when CUPS
    // (with its own text) or the device refuses it: an unknown queue, a queue that does not
    // accept jobs, a server that cannot be reached, a queue with a driver that takes no PDF.
    std::unique_ptr<print::Destination> Open(const std::string& name) override;

private:
    std::string parallelDevice_;
};

}  // namespace platform
