/*
 * Turns the text a Python script prints, one line per row and one hex word per cell, back into a
 * table of byte strings.
 */
#include "tests/support/CsvCells.h"

#include <sstream>

#include "tests/support/PdfTools.h"

namespace testsupport {

std::vector<std::vector<std::string>> csvCells(const std::filesystem::path& file) {
    std::istringstream lines(programOutput({"python3", DALVEK_READ_CSV, file}));
    std::vector<std::vector<std::string>> table;
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> row;
        std::istringstream cells(line);
        for (std::string hex; cells >> hex;) {
            std::string cell;
            // "-" stands for an empty cell, which the split at blanks would otherwise lose; "4f6b"
            // becomes the two bytes "Ok".
            for (std::size_t i = 0; hex != "-" && i + 1 < hex.size(); i += 2) {
                cell += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
            }
            row.push_back(cell);
        }
        table.push_back(row);
    }
    return table;
}

}  // namespace testsupport
