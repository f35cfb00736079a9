/*
 * Walks the stored cards once, in step with a caller asking for rising numbers: a queue holds the
 * window read ahead, and each question drops the cards it has passed.
 */
#include "data/cards/StoredCards.h"

namespace data {

DaysInNumberOrder::DaysInNumberOrder(std::unique_ptr<StoredCardReader> reader, int window)
    : reader_(std::move(reader)), window_(window) {}

std::optional<calc::CardDays> DaysInNumberOrder::Of(std::int64_t controle,
                                                    const calc::CardRow& row) {
    for (;;) {
        while (!read_.empty() && read_.front().controle < controle) {
            read_.pop_front();
        }
        // With 3 and 7 queued, asking for 5 drops 3 and stops at 7: no further read, and nothing
        // found.
        if (!read_.empty() || atEnd_) {
            break;
        }
        std::vector<StoredCard> more = reader_->CardsAfter(after_, window_);
        atEnd_ = more.empty();
        if (!more.empty()) {
            after_ = more.back().controle;
        }
        for (StoredCard& card : more) {
            read_.push_back(std::move(card));
        }
    }
    if (read_.empty() || read_.front().controle != controle || !read_.front().days ||
        !calc::daysAgreeWithRow(*read_.front().days, row)) {
        return std::nullopt;
    }
    return read_.front().days;
}

}  // namespace data
