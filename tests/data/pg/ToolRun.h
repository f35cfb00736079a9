#pragma once

#include <string>
#include <vector>

namespace pgtest {

struct ToolRun {
    int status;          // the exit status, -1 when the program did not exit by itself
    std::string output;  // standard output and standard error together
};

// Runs a program with its arguments as they are (no shell), in this process's environment, and
// waits for it.
ToolRun runTool(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace pgtest
