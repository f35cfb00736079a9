/*
 * Keeps a card's saved days in order, turns their NSR lists into text and back, and decides
 * whether days can be stored and whether they match a row. The functions hold no state but share
 * one rule: days ascend strictly. fileDay maintains that order, cardDaysProblem demands it, and
 * daysAgreeWithRow relies on it to walk the days in step with the row's 31 columns.
 */
#include "calc/CardDays.h"

#include <algorithm>
#include <charconv>

#include "calc/CardSums.h"

namespace calc {

namespace {

constexpr std::size_t kNsrColumnSize = 60;

bool timeOfDay(TimeValue t) {
    return t.Seconds() >= 0 && t.Seconds() < TimeValue::kSecondsPerDay;
}

// A column without a value matches nothing, not even a kept time of zero.
bool sameToTheMinute(const std::optional<TimeValue>& stored, TimeValue kept) {
    if (!stored) {
        return false;
    }
    const HoursMinutes a = splitDayValue(*stored);
    const HoursMinutes b = splitDayValue(kept);
    return a.hours == b.hours && a.minutes == b.minutes;
}

}  // namespace

void fileDay(std::vector<StoredDay>& days, StoredDay day) {
    // The binary search needs `days` already ascending. With days 3, 5 and 8, day 5 finds the
    // entry to replace, and day 6 finds 8, the place to insert before.
    const auto at = std::lower_bound(days.begin(), days.end(), day.day,
                                     [](const StoredDay& d, int n) { return d.day < n; });
    if (at != days.end() && at->day == day.day) {
        *at = std::move(day);
    } else {
        days.insert(at, std::move(day));
    }
}

std::string nsrText(const std::vector<std::int64_t>& nsrs) {
    std::string text;
    for (std::size_t i = 0; i < nsrs.size(); ++i) {
        text += (i ? "," : "") + std::to_string(nsrs[i]);
    }
    return text;
}

// An empty text gives an empty list, which is a valid answer and not the same as nothing.
std::optional<std::vector<std::int64_t>> nsrsOfText(std::string_view text) {
    std::vector<std::int64_t> nsrs;
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        const std::string_view part = text.substr(0, comma);
        std::int64_t n = 0;
        const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), n);
        // from_chars stops at the first character it cannot use, so "17x" fails the end test. It
        // also reads a minus sign, hence the test of n; a number too large for 64 bits fails
        // through ec.
        if (part.empty() || ec != std::errc() || end != part.data() + part.size() || n < 0) {
            return std::nullopt;
        }
        nsrs.push_back(n);
        if (comma == std::string_view::npos) {
            break;
        }
        text.remove_prefix(comma + 1);
        if (text.empty()) {
            return std::nullopt;  // a comma at the end
        }
    }
    return nsrs;
}

std::string cardDaysProblem(const CardDays& days) {
    if (days.year && (*days.year < 1 || *days.year > 9999)) {
        return "ano inválido: " + std::to_string(*days.year);
    }
    if (!days.cpfPis.empty() &&
        (days.cpfPis.size() != 11 || !std::all_of(days.cpfPis.begin(), days.cpfPis.end(),
                                                  [](char c) { return c >= '0' && c <= '9'; }))) {
        return "CPF/PIS inválido: deve ter 11 dígitos";
    }
    int previous = 0;
    for (const StoredDay& d : days.days) {
        if (d.day < 1 || d.day > CardRow::kDays || d.day <= previous) {
            return "dia inválido ou repetido: " + std::to_string(d.day);
        }
        previous = d.day;
        for (const TimeValue t :
             {d.diaria, d.e1p, d.s1p, d.e2p, d.s2p, d.trab, d.noturna, d.extra, d.menor}) {
            if (!timeOfDay(t)) {
                return "hora inválida no dia " + std::to_string(d.day);
            }
        }
        if (d.origin == DayOrigin::Typed && !d.nsrs.empty()) {
            return "dia digitado com marcações do relógio: " + std::to_string(d.day);
        }
        // The limit is on the joined text, commas included: "17,18,19,20" takes 11 characters.
        if (nsrText(d.nsrs).size() > kNsrColumnSize ||
            std::any_of(d.nsrs.begin(), d.nsrs.end(), [](std::int64_t n) { return n < 0; })) {
            return "marcações do relógio demais ou inválidas no dia " + std::to_string(d.day);
        }
    }
    return {};
}

bool daysAgreeWithRow(const CardDays& days, const CardRow& row) {
    // `next` is the first kept day not yet matched; it advances only when its day number comes up.
    std::size_t next = 0;
    for (int d = 1; d <= CardRow::kDays; ++d) {
        const auto& extra = row.H_EXTRA[static_cast<std::size_t>(d - 1)];
        const auto& night = row.H_NOTURNA[static_cast<std::size_t>(d - 1)];
        const bool savedInRow = extra || night;
        const bool kept = next < days.days.size() && days.days[next].day == d;
        if (savedInRow != kept) {
            return false;
        }
        if (kept) {
            const StoredDay& day = days.days[next++];
            // Once either column has a value both must have one, since an absent one fails the
            // comparison.
            if (!sameToTheMinute(extra, day.extra) || !sameToTheMinute(night, day.noturna)) {
                return false;
            }
        }
    }
    if (next != days.days.size()) {
        return false;  // days outside 1 to 31, or out of order
    }
    // The totals are compared as texts, so an absent total or another way of writing the same
    // hours counts as a difference.
    const CardTotalTexts totals = totalTextsOfDays(days.days);
    return row.T_EXTRA == totals.extra && row.T_HNOTURNA == totals.noturna &&
           row.T_HDIURNA == totals.trab && row.H_MENOR == totals.menor;
}

}  // namespace calc
