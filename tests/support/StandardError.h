#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

// Takes what the process writes to its standard error stream (descriptor 2) for the object's
// life into a file of its own, so a test can read what the program wrote there. At the end the
// stream goes back where it was, and what was taken is written on to it, so the test's log
// still shows it. Not for use by two objects at once. Throws std::runtime_error when the stream
// cannot be redirected.
class StandardErrorCapture {
  public:
    StandardErrorCapture();
    ~StandardErrorCapture();
    StandardErrorCapture(const StandardErrorCapture&) = delete;
    StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;

    // Everything written since the capture began.
    std::string Text() const;
    // Its lines that begin with prefix, without their line ends (others in the process, Qt
    // among them, may write their own lines meanwhile).
    std::vector<std::string> Lines(std::string_view prefix) const;

  private:
    std::FILE* file_ = nullptr;
    int saved_ = -1;
};

}  // namespace testsupport
