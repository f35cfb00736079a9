/*
 * Maps a document kind to its writer: Pdf gets the page writer, and any other value falls through
 * to the raw one.
 */
#include "print/pdf/MakeCardWriter.h"

#include <utility>

#include "print/RawCardWriter.h"
#include "print/pdf/PdfCardWriter.h"

namespace print {

std::unique_ptr<CardWriter> makeCardWriter(DocumentKind kind, ByteSink sink,
                                           const std::optional<std::string>& nomeEmpresa) {
    if (kind == DocumentKind::Pdf) {
        return std::make_unique<PdfCardWriter>(std::move(sink), nomeEmpresa);
    }
    return std::make_unique<RawCardWriter>(std::move(sink), nomeEmpresa);
}

}  // namespace print
