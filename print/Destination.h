#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace print {

// What a printer takes.
enum class DocumentKind {
    Raw,  // its own bytes: the dot-matrix printout goes to the printer as it is
    Pdf,  // a PDF document, which the scheduler's filters turn into what its printer needs
};

// One open destination: a new, empty byte stream to a printer.
class Destination {
public:
    virtual ~Destination() = default;
    // What the stream is to carry; a destination that says nothing takes raw bytes.
    virtual DocumentKind Kind() const { return DocumentKind::Raw; }
    // Throw std::runtime_error with a readable text when the printer refuses the bytes.
    virtual void Write(std::string_view bytes) = 0;
    virtual void Close() = 0;
};

// Opens a destination named by its text: "LPT1" or a network printer path "\\host\queue".
// The platform implements it (printers and jobs through CUPS); tests count or keep the bytes.
class DestinationOpener {
public:
    virtual ~DestinationOpener() = default;
    // Throws std::runtime_error when the destination cannot be opened.
    virtual std::unique_ptr<Destination> Open(const std::string& name) = 0;
};

}  // namespace print
