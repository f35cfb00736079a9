#pragma once

#include <stdexcept>

namespace exporting {

// A file of the export that could not be written. Its text is the operator's: Portuguese,
// naming the file and why, lines broken by "\r" as the program's messages are.
class ExportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace exporting
