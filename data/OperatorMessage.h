#pragma once

#include <exception>
#include <string>
#include <string_view>

#include "data/EngineError.h"

namespace data {

// The sentence, in Portuguese, that tells the operator what an engine failure means: by its
// cause, else by SQLite's code. Empty for a failure whose message is already worded for the
// operator (EngineError::Cause::Worded). Never throws beyond std::bad_alloc.
std::string failureSentence(const EngineError& error);

// The sentence for a database that another program (or another computer) holds and did not let
// go in time, the same for every engine. Never throws.
std::string_view busyDatabaseSentence();

// The form of every failure the operator reads: the sentence, "\r" (a new line in the boxes),
// then the technical detail. Never throws beyond std::bad_alloc.
std::string sentenceThenDetail(std::string_view sentence, std::string_view detail);

// The sentence for a failure that says the database itself cannot be reached — an office's
// server down, unreachable or lost —, for the operator to know where to look; "" for any other
// failure. Never throws beyond std::bad_alloc.
std::string unreachableDatabaseSentence(const std::exception& failure);

// What the operator is shown for a failure: for an engine failure its sentence, then the
// engine's own text with the path of the file; any other failure's own text, as it is.
// Never throws beyond std::bad_alloc.
std::string operatorMessage(const std::exception& failure);

}  // namespace data
