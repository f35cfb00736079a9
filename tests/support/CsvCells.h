#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// The cells of a CSV file, row by row, as a spreadsheet reads them: Python's csv module with the
// file's conventions (UTF-8 with a byte-order mark, ";" between fields; see read_csv.py).
// Throws std::runtime_error when Python refuses the file.
std::vector<std::vector<std::string>> csvCells(const std::filesystem::path& file);

}  // namespace testsupport
