/*
 * Builds the PPD at most once per folder: ppdc compiles the sample driver, then the text is
 * loaded, its paper defaults are changed and the file is written back. A generic.ppd already there
 * is returned untouched, so neither the compile nor the edit runs again.
 */
#include "cupsd/GenericPpd.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "tests/support/PdfTools.h"

namespace fs = std::filesystem;

namespace testsupport {

fs::path genericPostScriptPpd(const fs::path& folder) {
    const fs::path drivers = "/usr/share/cups/drv/sample.drv";
    const fs::path ppd = folder / "ppd" / "generic.ppd";
    if (fs::exists(ppd)) {
        return ppd;
    }
    if (!fs::exists(drivers)) {
        throw std::runtime_error(drivers.string() +
                                 " is missing: install the Debian package cups-common");
    }
    try {
        programOutput({"ppdc", "-d", (folder / "ppd").string(), drivers.string()});
    } catch (const std::runtime_error& e) {
        throw std::runtime_error(std::string(e.what()) +
                                 " (ppdc comes with the Debian package cups-ppdc)");
    }
    if (!fs::exists(ppd)) {
        throw std::runtime_error("ppdc made no " + ppd.string());
    }
    // Set up for A4 paper, as printers are in Brazil (the driver's own default is Letter).
    std::string text;
    {
        std::ifstream in(ppd, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The four defaults describe one paper size and have to change together. For example,
    // "*DefaultPageSize: Letter" becomes "*DefaultPageSize: A4". Only the first match of each is
    // replaced, and a missing one throws before anything is written back.
    for (const char* option : {"PageSize", "PageRegion", "ImageableArea", "PaperDimension"}) {
        const std::string from = std::string("*Default") + option + ": Letter";
        const auto at = text.find(from);
        if (at == std::string::npos) {
            throw std::runtime_error("no " + from + " in " + ppd.string());
        }
        text.replace(at, from.size(), std::string("*Default") + option + ": A4");
    }
    // The unnamed stream dies at the end of this statement, which flushes and closes the file
    // before the path is returned.
    std::ofstream(ppd, std::ios::binary | std::ios::trunc) << text;
    return ppd;
}

}  // namespace testsupport
