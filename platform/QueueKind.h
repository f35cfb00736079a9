#pragma once

#include <string>
#include <vector>

#include "print/Destination.h"

namespace platform {

// What a print queue takes: Raw, the printer's own bytes (no driver: the dot-matrix printout
// goes to the printer as it is), or Pdf (a driver, a driverless printer or a PDF printer: the
// printout as PDF pages, which the scheduler's filters convert).
using QueueKind = print::DocumentKind;

// What the scheduler says of a queue.
struct QueueDescription {
    std::string makeAndModel;                  // printer-make-and-model; empty when not given
    std::vector<std::string> documentFormats;  // document-format-supported; empty when not given
};

// The kind of a queue, from what the scheduler says of it and never from its name: a queue with
// no make and model, or CUPS's "Local Raw Printer", is raw; so is a queue that takes nothing but
// raw data (only application/octet-stream or application/vnd.cups-raw). Every other queue has a
// driver of some kind and gets PDF. Never throws.
QueueKind queueKind(const QueueDescription& queue);

// True when the queue says it takes PDF documents, or says nothing of its formats.
bool acceptsPdf(const QueueDescription& queue);

}  // namespace platform
