#pragma once

#include <filesystem>

namespace testsupport {

// The PPD of CUPS's own "Generic PostScript Printer" (sample.drv of Debian's cups-common,
// compiled by ppdc of cups-ppdc) for A4 paper, in folder, made there the first time. A queue with
// it is an office laser printer's queue: the scheduler's filters turn every document into
// PostScript. Throws std::runtime_error when ppdc or the driver file is missing.
std::filesystem::path genericPostScriptPpd(const std::filesystem::path& folder);

}  // namespace testsupport
