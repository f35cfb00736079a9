#pragma once

#include <stdexcept>
#include <string>

namespace data {

// Every failure of the engine: SQLite's own message (or the engine's, for its own checks),
// with SQLite's extended result code, or 0 when the engine itself refused.
class EngineError : public std::runtime_error {
public:
    explicit EngineError(const std::string& message, int code = 0)
        : std::runtime_error(message), code_(code) {}
    int Code() const { return code_; }

    // SQLite's extended code for a row whose primary key is already stored
    // (SQLITE_CONSTRAINT_PRIMARYKEY): for the card table, a card number already taken.
    static constexpr int kPrimaryKeyTaken = 1555;
    bool IsPrimaryKeyTaken() const { return code_ == kPrimaryKeyTaken; }

private:
    int code_;
};

}  // namespace data
