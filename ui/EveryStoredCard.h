#pragma once

#include <cstdint>
#include <functional>

#include "data/cards/StoredCards.h"

class WorkProgress;

// Gives every card the reader holds to `each`, in number order, reading a few at a time, and
// tells the progress box how far it got ("Cartão N de M"); stops before the next card once the
// box was stopped. Returns how many cards were given. Throws what the reader and `each` throw.
std::int64_t forEveryStoredCard(data::StoredCardReader& reader, WorkProgress& progress,
                                const std::function<void(const data::StoredCard&)>& each);
