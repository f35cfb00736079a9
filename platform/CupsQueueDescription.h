#pragma once

#include <string>

#include "platform/CupsConnection.h"
#include "platform/QueueKind.h"

namespace platform {

// What the CUPS server says of one of its queues: its make and model and the document formats
// it takes (Get-Printer-Attributes).
// Throws std::runtime_error with label and CUPS's text when the server cannot be reached or has
// no such queue.
QueueDescription cupsQueueDescription(const CupsServerAddress& server, const std::string& queue,
                                      const std::string& label);

}  // namespace platform
