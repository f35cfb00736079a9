#pragma once

#include <exception>
#include <functional>
#include <string>

namespace testsupport {

// The text of the failure `action` throws as an E (its what()), or "" when it throws none.
// Anything else it throws goes on to the test.
template <typename E = std::exception>
std::string failureText(const std::function<void()>& action) {
    try {
        action();
    } catch (const E& e) {
        return e.what();
    }
    return "";
}

}  // namespace testsupport
