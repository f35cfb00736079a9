/*
 * Pages through the stored cards by number: each batch starts after the last controle of the one
 * before, and an empty batch ends the walk.
 */
#include "ui/EveryStoredCard.h"

#include <QString>
#include <algorithm>
#include <vector>

#include "widgets/BackgroundWork.h"

namespace {

constexpr int kCardsRead = 64;  // cards read at a time

}  // namespace

std::int64_t forEveryStoredCard(data::StoredCardReader& reader, WorkProgress& progress,
                                const std::function<void(const data::StoredCard&)>& each) {
    const std::int64_t total = reader.CountCards();
    std::int64_t done = 0;
    for (std::int64_t after = data::StoredCardReader::kFromTheFirst;;) {
        const std::vector<data::StoredCard> read = reader.CardsAfter(after, kCardsRead);
        if (read.empty()) {
            return done;
        }
        for (const data::StoredCard& card : read) {
            if (progress.Stopped()) {
                return done;
            }
            each(card);
            ++done;
            // The total is counted once, before the walk: with 10 counted and an 11th card read,
            // the box gets 11 of 11, not 11 of 10.
            progress.Report(done, std::max(total, done));
            progress.Say(QStringLiteral("Cartão %1 de %2").arg(done).arg(std::max(total, done)));
        }
        after = read.back().controle;
    }
}
