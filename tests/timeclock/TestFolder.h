/*
 * Gives the tests a temporary folder that lives as long as its object, and a short way to write a
 * local date and time.
 */
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "timeclock/AfdReader.h"

namespace afdtest {

// A folder of its own under the system's temporary folder, removed with everything in it.
class TestFolder {
  public:
    TestFolder() {
        // The string has to be writable and end in six X's: mkdtemp replaces them in place,
        // creates the folder and leaves its real name here.
        std::string pattern =
            (std::filesystem::temp_directory_path() / "dalvek-afd-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp");
        }
        path_ = pattern;
    }
    ~TestFolder() {
        // The overload taking an error code does not throw on a failed removal, which matters in a
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // A copy would remove the same folder a second time, while the other object still uses it.
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// Counts days since the epoch and adds the time in minutes, with no time zone: at(1970, 1, 2, 1,
// 30) is 1440 + 90 = 1530 minutes. Hours are not limited, so 24 gives the next midnight.
inline timeclock::LocalMinutes at(int y, int mo, int d, int h, int mi) {
    using namespace std::chrono;
    return timeclock::LocalMinutes{
        local_days{year{y} / month{static_cast<unsigned>(mo)} / day{static_cast<unsigned>(d)}}
            .time_since_epoch() +
        hours{h} + minutes{mi}};
}

}  // namespace afdtest
