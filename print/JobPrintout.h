#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "print/Destination.h"
#include "print/CardWriter.h"
#include "print/PrintCards.h"

namespace print {

// How a printout sent as one job ended.
struct JobReport {
    // Cards handed to the job: every card when it went out whole; when it failed, those before
    // the failure, none of which prints.
    std::uint64_t cardsSent = 0;
    // The destination's own text, when the job failed part-way; nothing when it went out whole.
    std::optional<std::string> failure;

    bool Complete() const { return !failure; }
};

// Sends every card of cards, from its current position on, as one job: each card through
// writer (whose sink writes into job), then the writer's ending, then the job is closed. A
// printout of any length is thus one job, whose bytes for a raw queue are exactly those of the
// cards printed one by one. The caller opens job only when there is a card to print.
//
// When the writer or the job fails (a std::exception), the report says so and how many cards
// had been sent; job is left unclosed, so that releasing it cancels it and nothing prints, and
// cards stays on the card that failed. A failure of cards itself is not caught.
JobReport sendAsOneJob(CardSource& cards, CardWriter& writer, Destination& job);

}  // namespace print
