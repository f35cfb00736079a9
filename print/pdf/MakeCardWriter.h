#pragma once

#include <memory>
#include <optional>
#include <string>

#include "print/CardWriter.h"
#include "print/Destination.h"

namespace print {

// The writer of a printout for what its printer takes: the dot-matrix bytes (RawCardWriter) for
// a raw destination, the PDF pages (PdfCardWriter, which needs a QGuiApplication) for every
// other. A CardWriterFactory for printCards. Never throws but for std::bad_alloc.
std::unique_ptr<CardWriter> makeCardWriter(DocumentKind kind, ByteSink sink,
                                           const std::optional<std::string>& nomeEmpresa);

}  // namespace print
