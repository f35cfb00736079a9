/*
 * Groups punches by employee, puts each group in time order, cuts it into journeys, and files
 * those under the dates they begin on. pairPunches checks the options and runs one Pairer: its run
 * method gathers the punches, employee walks one person's, and duplicate and close write the
 * notes. The days come out by key and then date, an order monthsWithPunches depends on. storedDay
 * then takes a single Paired day through the day calculation.
 */
#include "timeclock/Pairing.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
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

// The minutes of a time of day, whatever the date.
std::int64_t minuteOfDay(std::int64_t minute) {
    // The remainder keeps the sign of the dividend, so a minute before 1970 needs the correction:
    // -1 gives -1, which becomes 1439, or 23:59.
    const std::int64_t r = minute % (24 * 60);
    return r < 0 ? r + 24 * 60 : r;
}

calc::TimeValue timeOfDay(LocalMinutes t) {
    // The whole time goes in as minutes: 08:30 is passed as 0 hours and 510 minutes.
    return calc::TimeValue::FromHMS(0, minuteOfDay(t.time_since_epoch().count()));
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

// 11 digits as a number, so that employees are ordered by integers; any other key has none.
constexpr std::uint64_t kNoNumber = std::numeric_limits<std::uint64_t>::max();

// Eleven digits reach at most 99999999999, far below kNoNumber, so a real number is never mistaken
// for the marker.
std::uint64_t keyNumber(const std::string& key) {
    if (key.size() != 11) {
        return kNoNumber;
    }
    std::uint64_t v = 0;
    for (char c : key) {
        if (c < '0' || c > '9') {
            return kNoNumber;
        }
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return v;
}

// An 11-character key as two words that overlap (characters 0 to 7 and 3 to 10): together
// they are the whole key, so employees are told apart by two integers.
struct KeyWords {
    std::uint64_t first = 0;
    std::uint64_t last = 0;
    bool operator==(const KeyWords&) const = default;
};

// Reads bytes 0 to 10 without looking at the length, so the caller must have checked that the key
// has 11 characters, as run does.
KeyWords keyWords(const std::string& key) {
    KeyWords w;
    std::memcpy(&w.first, key.data(), 8);
    std::memcpy(&w.last, key.data() + 3, 8);
    return w;
}

// Each employee's key of 11 characters to its place in a list: open addressing, for the few
// dozen employees of a file looked up once for each of their punches.
class EmployeeIndex {
  public:
    // Returns the place already stored for the key, or stores `next` as its place and sets
    // `added`. The caller must then append an employee at exactly that place.
    std::uint32_t find(const KeyWords& key, std::uint32_t next, bool& added) {
        // Growing before the search keeps at least half the slots free, so the probe below always
        // meets an empty one and ends. It also covers the first call, when there are no slots to
        // mask with. With 64 slots, the table grows once 32 keys are in.
        if ((count_ + 1) * 2 > slots_.size()) {
            grow();
        }
        std::size_t at = slot(key);
        while (slots_[at].used) {
            if (slots_[at].key == key) {
                added = false;
                return slots_[at].index;
            }
            // Steps to the neighbouring slot, wrapping at the end; the mask works as a remainder
            // only because the size is a power of two.
            at = (at + 1) & (slots_.size() - 1);
        }
        slots_[at] = {key, next, true};
        ++count_;
        added = true;
        return next;
    }

  private:
    struct Slot {
        KeyWords key;
        std::uint32_t index = 0;
        bool used = false;
    };
    std::size_t slot(const KeyWords& key) const {
        // The low bits of a product depend only on the low bits of its factors, so the slot is
        // taken from the upper half, where more of the key has been mixed in.
        const std::uint64_t h =
            (key.first ^ (key.last * 0xC2B2AE3D27D4EB4FULL)) * 0x9E3779B97F4A7C15ULL;
        return static_cast<std::size_t>(h >> 32) & (slots_.size() - 1);
    }
    void grow() {
        std::vector<Slot> old = std::move(slots_);
        // Sizes run 64, 128, 256 and so on; any other kind of size would break the masks.
        slots_.assign(std::max<std::size_t>(64, old.size() * 2), Slot{});
        for (const Slot& s : old) {
            if (s.used) {
                // The slot depends on the table's size, so each key is placed afresh. The old keys
                // are all different, so no comparison is needed.
                std::size_t at = slot(s.key);
                while (slots_[at].used) {
                    at = (at + 1) & (slots_.size() - 1);
                }
                slots_[at] = s;
            }
        }
    }
    std::vector<Slot> slots_;
    std::size_t count_ = 0;
};

// What the pairing reads of a punch, side by side with the employee's others, and its place in
// the file's list.
struct Item {
    std::int64_t minute;
    std::int64_t nsr;
    std::int64_t line;
    std::size_t index;
};

// The date of each day number (days since 1970-01-01), the last few hundred kept: every
// employee's days are the same dates.
class Dates {
  public:
    Date of(std::int64_t minute) {
        // Division truncates towards zero, so negative minutes are shifted first to round down: -1
        // becomes -1440 and gives day -1, while 1439 gives day 0.
        const std::int64_t day = (minute >= 0 ? minute : minute - (24 * 60 - 1)) / (24 * 60);
        // The mask brings negative days into range too: day -1 uses slot 511. Days 512 apart share
        // a slot, so the stored day number is compared before its date is used, and the newer day
        // replaces the older.
        Slot& s = slots_[static_cast<std::size_t>(day) & (slots_.size() - 1)];
        if (!s.used || s.day != day) {
            s = {day, Date{std::chrono::sys_days{std::chrono::days{day}}}, true};
        }
        return s.date;
    }

  private:
    struct Slot {
        std::int64_t day = 0;
        Date date;
        bool used = false;
    };
    std::array<Slot, 512> slots_{};
};

class Pairer {
  public:
    Pairer(std::span<const Punch> punches, const PairingOptions& options)
        : punches_(punches),
          gapMinutes_(options.journeyGapHours * 60),
          maxPeriodMinutes_(options.maxPeriodHours * 60) {}

    Pairing run() {
        // The employees, each punch's among them, and how many punches each has.
        struct Employee {
            std::uint64_t number;
            // A view into the punch's own key, so the caller's punches must stay in place while
            // run works.
            std::string_view key;
            std::size_t count = 0;
            std::size_t begin = 0;
        };
        std::vector<Employee> employees;
        result_.days.reserve(punches_.size() / 4 + 1);  // four punches a day, as most days have
        // One pass over the punches: each one's employee.
        std::vector<std::uint32_t> employeeOf(punches_.size());
        EmployeeIndex byWords;
        std::map<std::string_view, std::uint32_t> byKey;  // keys of another length
        for (std::size_t i = 0; i < punches_.size(); ++i) {
            const Punch& p = punches_[i];
            // The place a new employee would take. Both lookups receive it, and it stays right
            // because an employee is appended exactly when one of them reports an addition.
            const auto next = static_cast<std::uint32_t>(employees.size());
            bool added = false;
            std::uint32_t e = 0;
            if (p.key.size() == 11) {
                e = byWords.find(keyWords(p.key), next, added);
            } else {
                const auto [it, inserted] = byKey.try_emplace(p.key, next);
                e = it->second;
                added = inserted;
            }
            if (added) {
                employees.push_back({keyNumber(p.key), p.key});
            }
            ++employees[e].count;
            employeeOf[i] = e;
        }
        // Each employee's punches side by side, in the file's order: clocks write in time order,
        // so most employees need no sort.
        std::size_t next = 0;
        // Turns the counts into starting places: counts of 3 and 2 give begins of 0 and 3. The
        // count goes back to zero to serve as the writing position below, and ends at its full
        // value again.
        for (Employee& e : employees) {
            e.begin = next;
            next += e.count;
            e.count = 0;
        }
        std::vector<Item> items(punches_.size());
        for (std::size_t i = 0; i < employeeOf.size(); ++i) {
            Employee& e = employees[employeeOf[i]];
            const Punch& p = punches_[i];
            items[e.begin + e.count++] = {p.when.time_since_epoch().count(), p.nsr, p.line, i};
        }
        // This must come after the items are placed, since employeeOf refers to the order before
        // the sort. Begin and count move with their employee. Keys without a number share
        // kNoNumber, so they come last, ordered by text.
        std::sort(employees.begin(), employees.end(), [](const Employee& a, const Employee& b) {
            return a.number != b.number ? a.number < b.number : a.key < b.key;
        });
        // std::sort may reorder equal elements; the index settles ties, so punches of the same
        // minute keep the order of the list.
        auto byTime = [](const Item& a, const Item& b) {
            return a.minute != b.minute ? a.minute < b.minute : a.index < b.index;
        };
        for (const Employee& e : employees) {
            const auto first = items.begin() + static_cast<std::ptrdiff_t>(e.begin);
            const auto last = first + static_cast<std::ptrdiff_t>(e.count);
            if (!std::is_sorted(first, last, byTime)) {
                std::sort(first, last, byTime);
            }
            // Dereferencing first is valid because an employee exists only through at least one
            // punch.
            employee(e.key, std::span<const Item>(&*first, e.count));
        }
        // Gives the result away, so a Pairer is good for one run.
        return std::move(result_);
    }

  private:
    // Walks one employee's sorted punches, holding the open day and the parity of the journey. A
    // day is closed when a journey begins on another date, or at the end.
    void employee(std::string_view key, std::span<const Item> items) {
        std::optional<std::int64_t> previous;  // the punch before, kept or not
        std::optional<std::int64_t> lastKept;
        std::size_t inJourney = 0;  // the punches kept of the journey under way
        PunchedDay* day = nullptr;
        for (std::size_t i = 0; i < items.size(); ++i) {
            const Item& item = items[i];
            // Compares with the punch just before, even one left out, so 08:00, 08:01 and 08:02
            // keep only 08:00, while 08:00 and 08:02 alone are both kept. `day` is set here, since
            // the first punch always opens one.
            if (previous && item.minute - *previous <= 1) {
                duplicate(punches_[item.index], punches_[items[i - 1].index], day->date);
                previous = item.minute;
                continue;
            }
            previous = item.minute;
            // After an exit, a rest of the gap ends the journey; after an entry, only a period
            // longer than any worked one: its exit was never punched.
            const std::int64_t ends = inJourney % 2 == 0 ? gapMinutes_ : maxPeriodMinutes_;
            if (!lastKept || item.minute - *lastKept >= ends) {
                inJourney = 0;
                const Date date = dates_.of(item.minute);
                // A second journey on the same date adds to the open day: 06:00 to 10:00 and 17:00
                // to 21:00 make one day of four punches.
                if (day == nullptr || day->date != date) {
                    // The day must be closed before emplace_back, which may move the list and
                    // leave the pointer dangling.
                    if (day != nullptr) {
                        close(*day);
                    }
                    day = &result_.days.emplace_back();
                    day->key = key;
                    day->date = date;
                }
            }
            day->punches.push_back(
                {item.nsr, item.line, LocalMinutes{std::chrono::minutes{item.minute}}});
            lastKept = item.minute;
            ++inJourney;
        }
        if (day != nullptr) {
            close(*day);
        }
    }

    // `before` may itself have been left out: in a run of 08:00, 08:01, 08:02, the last note says
    // that 08:02 repeats 08:01.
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
            // Odd is tested first, so five punches count as OddPunches and six as
            // MoreThanTwoPeriods.
            day.status = n % 2 == 1 ? DayStatus::OddPunches : DayStatus::MoreThanTwoPeriods;
            std::string times;
            for (const DayPunch& p : day.punches) {
                times += (times.empty() ? "" : ", ") + shownTime(p.when, day.date);
            }
            result_.notes.push_back({day.key, day.date, day.punches.front().line,
                                     shownDate(day.date) + ": " +
                                         (n % 2 == 1 ? "marcação ímpar" : "mais de dois períodos") +
                                         " (" + times + "); o dia fica fora do cartão."});
            return;
        }
        day.status = DayStatus::Paired;
        // Two or four punches remain here, as a day gets its first punch as soon as it is opened.
        // The date is dropped: a shift from 22:00 to 02:00 gives just those two times.
        day.e1p = timeOfDay(day.punches[0].when);
        day.s1p = timeOfDay(day.punches[1].when);
        if (n == 4) {
            day.e2p = timeOfDay(day.punches[2].when);
            day.s2p = timeOfDay(day.punches[3].when);
        }
    }

    std::span<const Punch> punches_;
    Dates dates_;
    std::int64_t gapMinutes_;
    std::int64_t maxPeriodMinutes_;
    Pairing result_;
};

}  // namespace

Pairing pairPunches(std::span<const Punch> punches, const PairingOptions& options) {
    // Checked before any work; a gap of zero would make every punch kept after an exit begin a
    // journey.
    if (options.journeyGapHours < 1 || options.journeyGapHours > 24) {
        throw std::invalid_argument("journeyGapHours must be 1 to 24");
    }
    if (options.maxPeriodHours < 1 || options.maxPeriodHours > 24) {
        throw std::invalid_argument("maxPeriodHours must be 1 to 24");
    }
    return Pairer(punches, options).run();
}

std::vector<EmployeeMonth> monthsWithPunches(const Pairing& pairing) {
    std::vector<EmployeeMonth> months;
    for (const PunchedDay& day : pairing.days) {
        EmployeeMonth m{day.key, int(day.date.year()),
                        static_cast<int>(unsigned(day.date.month()))};
        // Looking only at the last month is enough because the days of one employee and month
        // stand together.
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
    // A fresh state for each call, so nothing carries over from another day. The day number is set
    // before the calculation, and the results are read back at that same index once
    // saveDayIntoArrays has run.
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
    for (const DayPunch& p : day.punches) {
        stored.nsrs.push_back(p.nsr);
    }
    return stored;
}

}  // namespace timeclock
