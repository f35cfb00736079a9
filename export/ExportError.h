#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace exporting {

// A file of the export that could not be written. Its text is the operator's: Portuguese,
// naming the file and why, lines broken by "\r" as the program's messages are.
class ExportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The operator's text for a file that could not be written because of error (an errno value):
// "Não foi possível gravar o arquivo \"<file>\".\r" and the reason in Portuguese.
std::string writeFailure(const std::filesystem::path& file, int error);

}  // namespace exporting
