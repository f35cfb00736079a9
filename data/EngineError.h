#pragma once

#include <stdexcept>
#include <string>

namespace data {

// Every failure of the engine: SQLite's own message (or the engine's, for its own checks),
// with SQLite's extended result code, or 0 when the engine itself refused. The message is the
// technical detail, with the path of the file concerned; operatorMessage (OperatorMessage.h)
// puts the Portuguese sentence for the operator before it.
class EngineError : public std::runtime_error {
  public:
    // What failed, where SQLite's code cannot tell it.
    enum class Cause {
        Engine,            // the database or the engine: the sentence follows SQLite's code
        AliasUnreadable,   // the alias file could not be read
        AliasDamaged,      // the alias file is not one this engine wrote
        AliasUnwritable,   // the alias file (or its folder) could not be written
        AliasMissing,      // the alias a query names is not registered
        Worded,            // the message is already the operator's, in Portuguese
        ChangedMeanwhile,  // a write refused: another computer changed the rows since they were
                           // read (the company table's record, which has no key but its place)
    };

    explicit EngineError(const std::string& message, int code = 0, Cause cause = Cause::Engine)
        : std::runtime_error(message), code_(code), cause_(cause) {}
    int Code() const { return code_; }
    Cause GetCause() const { return cause_; }

    // SQLite's extended code for a row whose primary key is already stored
    // (SQLITE_CONSTRAINT_PRIMARYKEY): for the card table, a card number already taken.
    static constexpr int kPrimaryKeyTaken = 1555;
    bool IsPrimaryKeyTaken() const { return code_ == kPrimaryKeyTaken; }

  private:
    int code_;
    Cause cause_;
};

}  // namespace data
