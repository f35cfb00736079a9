#include "timeclock/Pairing.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <stdexcept>

#include "calc/CalcState.h"
#include "calc/CardSums.h"
#include "calc/DayCalculation.h"

namespace timeclock {

namespace {

std::string twoDigits(unsigned v) {
    return (v < 10 ? "0" : "") + std::to_string(v);
}

Date dateOf(LocalMinutes t) {
    return Date{std::chrono::floor<std::chrono::days>(t)};
}

std::string shownDate(const Date& d) {
    return twoDigits(static_cast<unsigned>(d.day())) + "/" +
           twoDigits(static_cast<unsigned>(d.month())) + "/" + std::to_string(int(d.year()));
}

calc::TimeValue timeOfDay(LocalMinutes t) {
    const auto minutes = (t - std::chrono::floor<std::chrono::days>(t)).count();
    return calc::TimeValue::FromHMS(minutes / 60, minutes % 60);
}

// "08:00", or "04/06 02:00" for a punch on a later date than its day's.
std::string shownTime(LocalMinutes t, const Date& day) {
    const auto minutes = (t - std::chrono::floor<std::chrono::days>(t)).count();
    std::string text = twoDigits(static_cast<unsigned>(minutes / 60)) + ":" +
                       twoDigits(static_cast<unsigned>(minutes % 60));
    const Date d = dateOf(t);
    if (d != day) {
        text = twoDigits(static_cast<unsigned>(d.day())) + "/" +
               twoDigits(static_cast<unsigned>(d.month())) + " " + text;
    }
    return text;
}

// 11 digits as a number, so that sorting compares integers; any other key sorts after them.
std::uint64_t keyNumber(const std::string& key) {
    if (key.size() != 11) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    std::uint64_t v = 0;
    for (char c : key) {
        if (c < '0' || c > '9') {
            return std::numeric_limits<std::uint64_t>::max();
        }
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return v;
}

struct Item {
    std::uint64_t key;
    std::int64_t minute;
    std::int64_t nsr;
    std::uint32_t index;
};

class Pairer {
  public:
    Pairer(std::span<const Punch> punches, int gapHours)
        : punches_(punches), gapMinutes_(gapHours * 60) {}

    Pairing run() {
        std::vector<Item> items;
        items.reserve(punches_.size());
        for (std::size_t i = 0; i < punches_.size(); ++i) {
            const Punch& p = punches_[i];
            items.push_back({keyNumber(p.key), p.when.time_since_epoch().count(), p.nsr,
                             static_cast<std::uint32_t>(i)});
        }
        // Clocks write in time order, so the sort mostly has only employees to take apart.
        std::sort(items.begin(), items.end(), [this](const Item& a, const Item& b) {
            if (a.key != b.key) {
                return a.key < b.key;
            }
            if (a.key == std::numeric_limits<std::uint64_t>::max()) {
                const int c = punches_[a.index].key.compare(punches_[b.index].key);
                if (c != 0) {
                    return c < 0;
                }
            }
            return a.minute != b.minute ? a.minute < b.minute : a.nsr < b.nsr;
        });
        for (std::size_t begin = 0; begin < items.size();) {
            std::size_t end = begin + 1;
            while (end < items.size() && sameEmployee(items[begin], items[end])) {
                ++end;
            }
            employee(std::span<const Item>(items).subspan(begin, end - begin));
            begin = end;
        }
        return std::move(result_);
    }

  private:
    bool sameEmployee(const Item& a, const Item& b) const {
        return a.key == b.key && (a.key != std::numeric_limits<std::uint64_t>::max() ||
                                  punches_[a.index].key == punches_[b.index].key);
    }

    void employee(std::span<const Item> items) {
        std::optional<std::int64_t> previous;  // the punch before, kept or not
        std::optional<std::int64_t> lastKept;
        PunchedDay* day = nullptr;
        for (const Item& item : items) {
            const Punch& p = punches_[item.index];
            if (previous && item.minute - *previous <= 1) {
                const Punch& before = punches_[(&item - 1)->index];
                duplicate(p, before, day->date);
                previous = item.minute;
                continue;
            }
            previous = item.minute;
            if (!lastKept || item.minute - *lastKept >= gapMinutes_) {
                const Date date = dateOf(p.when);
                if (day == nullptr || day->date != date) {
                    if (day != nullptr) {
                        close(*day);
                    }
                    result_.days.push_back(
                        PunchedDay{p.key, date, {}, DayStatus::Paired, {}, {}, {}, {}});
                    day = &result_.days.back();
                }
            }
            day->punches.push_back(p);
            lastKept = item.minute;
        }
        if (day != nullptr) {
            close(*day);
        }
    }

    void duplicate(const Punch& p, const Punch& before, const Date& day) {
        const std::string at = shownTime(p.when, day);
        const std::string text = p.when == before.when
                                     ? "marcação das " + at + " repetida; fica de fora."
                                     : "marcação das " + at + " repete a das " +
                                           shownTime(before.when, day) + "; fica de fora.";
        result_.notes.push_back({p.key, day, p.line, shownDate(day) + ": " + text});
    }

    void close(PunchedDay& day) {
        const std::size_t n = day.punches.size();
        if (n % 2 == 1 || n > 4) {
            day.status = n % 2 == 1 ? DayStatus::OddPunches : DayStatus::MoreThanTwoPeriods;
            std::string times;
            for (const Punch& p : day.punches) {
                times += (times.empty() ? "" : ", ") + shownTime(p.when, day.date);
            }
            result_.notes.push_back({day.key, day.date, day.punches.front().line,
                                     shownDate(day.date) + ": " +
                                         (n % 2 == 1 ? "marcação ímpar" : "mais de dois períodos") +
                                         " (" + times + "); o dia fica fora do cartão."});
            return;
        }
        day.status = DayStatus::Paired;
        day.e1p = timeOfDay(day.punches[0].when);
        day.s1p = timeOfDay(day.punches[1].when);
        if (n == 4) {
            day.e2p = timeOfDay(day.punches[2].when);
            day.s2p = timeOfDay(day.punches[3].when);
        }
    }

    std::span<const Punch> punches_;
    std::int64_t gapMinutes_;
    Pairing result_;
};

}  // namespace

Pairing pairPunches(std::span<const Punch> punches, const PairingOptions& options) {
    if (options.journeyGapHours < 1 || options.journeyGapHours > 24) {
        throw std::invalid_argument("journeyGapHours must be 1 to 24");
    }
    return Pairer(punches, options.journeyGapHours).run();
}

std::vector<EmployeeMonth> monthsWithPunches(const Pairing& pairing) {
    std::vector<EmployeeMonth> months;
    for (const PunchedDay& day : pairing.days) {
        EmployeeMonth m{day.key, int(day.date.year()),
                        static_cast<int>(unsigned(day.date.month()))};
        if (months.empty() || months.back() != m) {
            months.push_back(std::move(m));
        }
    }
    return months;
}

calc::StoredDay storedDay(const PunchedDay& day, calc::TimeValue diaria) {
    if (day.status != DayStatus::Paired) {
        throw std::invalid_argument("only a paired day is filed");
    }
    const int d = static_cast<int>(unsigned(day.date.day()));
    calc::CalcState s;
    s.dia = static_cast<std::uint8_t>(d);
    calc::CalculateDay(s, diaria, day.e1p, day.s1p, day.e2p, day.s2p, [] { return true; });
    calc::saveDayIntoArrays(s);

    calc::StoredDay stored;
    stored.day = d;
    stored.diaria = diaria;
    stored.e1p = day.e1p;
    stored.s1p = day.s1p;
    stored.e2p = day.e2p;
    stored.s2p = day.s2p;
    stored.trab = calc::TimeValue::FromHMS(s.diasTrabH[d], s.diasTrabM[d]);
    stored.noturna = calc::TimeValue::FromHMS(s.diasNoturnaH[d], s.diasNoturnaM[d]);
    stored.extra = calc::TimeValue::FromHMS(s.diasExtraH[d], s.diasExtraM[d]);
    stored.menor = calc::TimeValue::FromHMS(s.diasMenorH[d], s.diasMenorM[d]);
    stored.origin = calc::DayOrigin::Clock;
    for (const Punch& p : day.punches) {
        stored.nsrs.push_back(p.nsr);
    }
    return stored;
}

}  // namespace timeclock
