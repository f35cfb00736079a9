/*
 * Computes a card's payroll figures day by day under the office's options, then its totals and the
 * weekly rest reflex. Each day's periods are laid on one line of seconds from its midnight, where
 * work after midnight runs past 86400; the breaks, the night window and the split between calendar
 * days are all read from that line. The options act in a fixed order: tolerance first, then hours
 * at 100%, then the night extension. Figures stay in seconds until the day is complete and are
 * then rounded to minutes, and the totals add the rounded figures.
 */
#include "rules/Payroll.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "calc/DayCalculation.h"
#include "calc/MonthName.h"

namespace rules {

namespace {

using calc::StoredDay;
using calc::TimeValue;
using namespace std::chrono;

constexpr std::int64_t kDay = TimeValue::kSecondsPerDay;
constexpr std::int64_t kHour = 3600;
constexpr std::int64_t kMinute = 60;

// A stretch of work, in seconds from the midnight that begins the card's day.
struct Span {
    std::int64_t from, to;
};

// The day's periods on one line of time, in the order worked; empty periods left out.
std::vector<Span> periodsOf(const StoredDay& d) {
    std::vector<Span> out;
    const std::int64_t len1 = calc::PeriodLength(d.e1p, d.s1p).Seconds();
    const std::int64_t len2 = calc::PeriodLength(d.e2p, d.s2p).Seconds();
    if (len1 > 0) {
        const std::int64_t from = d.e1p.SecondsOfDay();
        out.push_back({from, from + len1});
    }
    if (len2 > 0) {
        std::int64_t from = d.e2p.SecondsOfDay();
        if (!out.empty()) {
            // The second period is moved on by whole days until it no longer starts before the
            // first ends. With 18:00 to 23:00 and then 00:00 to 03:00, the start goes from 0 to
            // 86400. A start equal to the first end stays, which leaves the two periods touching.
            while (from < out.back().to) {
                from += kDay;
            }
        }
        out.push_back({from, from + len2});
    }
    return out;
}

std::int64_t workedOf(const std::vector<Span>& spans) {
    std::int64_t w = 0;
    for (const Span& s : spans) {
        w += s.to - s.from;
    }
    return w;
}

// The clock stretches of worked time from `begin` to `end`, counted in worked seconds from the
// day's first entry.
std::vector<Span> clockOfWorked(const std::vector<Span>& spans, std::int64_t begin,
                                std::int64_t end) {
    std::vector<Span> out;
    std::int64_t done = 0;
    for (const Span& s : spans) {
        const std::int64_t len = s.to - s.from;
        // `done` is the worked time before this period, so subtracting it turns worked seconds
        // into clock time. For 08:00-12:00 and 13:00-18:00, the ninth worked hour (8 h to 9 h)
        // misses the first period and in the second becomes 17:00 to 18:00.
        const std::int64_t a = std::max(begin, done);
        const std::int64_t b = std::min(end, done + len);
        if (a < b) {
            out.push_back({s.from + (a - done), s.from + (b - done)});
        }
        done += len;
    }
    return out;
}

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    // C++ division truncates towards zero; this rounds down for negative values too, so -1 by 60
    // gives -1 and not 0.
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

// Circular distance between two times of day.
std::int64_t markDistance(TimeValue a, TimeValue b) {
    const std::int64_t d = std::llabs(a.SecondsOfDay() - b.SecondsOfDay());
    // The shorter way round the clock: 23:58 and 00:03 are 86100 seconds apart one way and 300 the
    // other, so the distance is five minutes.
    return std::min(d, kDay - d);
}

bool withinTolerance(const StoredDay& d, std::int64_t worked,
                     const std::optional<Schedule>& schedule) {
    constexpr std::int64_t kPerMark = 5 * kMinute;
    constexpr std::int64_t kPerDay = 10 * kMinute;
    if (schedule) {
        const TimeValue length = calc::PeriodLength(schedule->e1p, schedule->s1p) +
                                 calc::PeriodLength(schedule->e2p, schedule->s2p);
        // A schedule that does not last the day's daily hours is not that day's schedule.
        if (length == d.diaria) {
            const std::int64_t marks[] = {
                markDistance(d.e1p, schedule->e1p), markDistance(d.s1p, schedule->s1p),
                markDistance(d.e2p, schedule->e2p), markDistance(d.s2p, schedule->s2p)};
            std::int64_t sum = 0;
            for (std::int64_t m : marks) {
                // One mark more than five minutes off is enough to refuse the day, even if the
                // hours worked come out right. Four marks of three minutes each pass here but fail
                // the sum, 12 against 10.
                if (m > kPerMark) {
                    return false;
                }
                sum += m;
            }
            return sum <= kPerDay;
        }
    }
    // Without a usable schedule only the day's total can be compared: for eight daily hours, 08:09
    // worked is within tolerance and 08:11 is not.
    return std::llabs(worked - d.diaria.Seconds()) <= kPerDay;
}

// The worked hours after 05:00 when the periods cover a night window, 22:00 to 05:00, whole
// (but for one break of at most two hours inside it) and the last of them goes on past 05:00.
std::int64_t nightExtension(const std::vector<Span>& spans) {
    constexpr std::int64_t kMaxBreak = 2 * kHour;
    if (spans.empty()) {
        return 0;
    }
    // Two windows are tried, the one that starts on the evening of the card's day and the one a
    // day later, since a long day may reach the second.
    for (std::int64_t night = 0; night <= 1; ++night) {
        const std::int64_t start = night * kDay + 22 * kHour;
        const std::int64_t end = start + 7 * kHour;
        if (spans.back().to <= end) {
            continue;
        }
        // The parts of the window no period covers.
        std::vector<Span> gaps;
        // `covered` is the point up to which the window is accounted for. The sweep relies on the
        // periods being in time order, as periodsOf gives them.
        std::int64_t covered = start;
        for (const Span& s : spans) {
            if (s.to <= covered || s.from >= end) {
                continue;
            }
            if (s.from > covered) {
                gaps.push_back({covered, s.from});
            }
            covered = std::max(covered, s.to);
        }
        if (covered < end) {
            gaps.push_back({covered, end});
        }
        // The single break must lie strictly inside the window, so a late start or an early stop
        // disqualifies the night. Work from 22:00 to 02:00 and 03:00 to 07:00 has a one-hour gap
        // inside and yields the two hours after 05:00.
        const bool whole =
            gaps.empty() || (gaps.size() == 1 && gaps[0].from > start && gaps[0].to < end &&
                             gaps[0].to - gaps[0].from <= kMaxBreak);
        if (!whole) {
            continue;
        }
        std::int64_t after = 0;
        for (const Span& s : spans) {
            after += std::max<std::int64_t>(0, s.to - std::max(s.from, end));
        }
        return after;
    }
    return 0;
}

TimeValue secs(std::int64_t s) {
    return TimeValue::FromSeconds(s);
}

// What the computation needs to know of the card's month.
struct MonthContext {
    // While this is false dateOf gives no date, so the days are computed without weekday, holiday
    // or rest day.
    bool known = false;
    int year = 0;
    int month = 0;
};

std::optional<Date> dateOf(const MonthContext& m, int dayNumber) {
    // Day numbers below 1 are turned away before the cast to unsigned; a day past the month's end,
    // such as 31 in April, is caught by ok().
    if (!m.known || dayNumber < 1) {
        return std::nullopt;
    }
    const Date date = year{m.year} / std::chrono::month{static_cast<unsigned>(m.month)} /
                      std::chrono::day{static_cast<unsigned>(dayNumber)};
    if (!date.ok()) {
        return std::nullopt;
    }
    return date;
}

std::string twoDigits(int n) {
    return (n < 10 ? "0" : "") + std::to_string(n);
}

}  // namespace

// Accepts hours and minutes with optional seconds, as "160:30" or "160:30:15". At least one colon
// is required, so "8" is refused, as are an empty part and minutes or seconds above 59.
std::optional<TimeValue> totalTextValue(std::string_view text) {
    std::int64_t parts[3] = {0, 0, 0};
    int count = 0;
    std::size_t digits = 0;
    for (char c : text) {
        if (c == ':') {
            // Refusing a third colon here also keeps `count` within the three parts.
            if (digits == 0 || count == 2) {
                return std::nullopt;
            }
            ++count;
            digits = 0;
        } else if (c >= '0' && c <= '9') {
            // Nine digits for the hours allow a month's total beyond 24 hours while keeping the
            // number far from overflow.
            if (++digits > (count == 0 ? 9u : 2u)) {
                return std::nullopt;
            }
            parts[count] = parts[count] * 10 + (c - '0');
        } else {
            return std::nullopt;
        }
    }
    if (digits == 0 || count == 0 || parts[1] > 59 || parts[2] > 59) {
        return std::nullopt;
    }
    return TimeValue::FromHMS(parts[0], parts[1], parts[2]);
}

std::string hoursText(TimeValue value) {
    // Rounding comes before the split, so 07:59:40 becomes "08:00". Hours are not wrapped at 24.
    const std::int64_t m = roundToMinute(value).Seconds() / kMinute;
    std::string h = std::to_string(m / 60);
    if (h.size() < 2) {
        h.insert(0, "0");
    }
    return h + ":" + twoDigits(static_cast<int>(m % 60));
}

TimeValue roundToMinute(TimeValue value) {
    // Half a minute is added before rounding down: 08:00:29 stays at 08:00 and 08:00:30 becomes
    // 08:01.
    return secs(floorDiv(value.Seconds() + kMinute / 2, kMinute) * kMinute);
}

TimeValue reducedNightHours(TimeValue clock) {
    // clock x 60 / 52.5 is clock x 8 / 7; in minutes, half a minute up.
    const std::int64_t scaled = clock.Seconds() * 8;  // seconds x 7
    // Seven clock hours are 25200 seconds, scaled to 201600; with 210 added and divided by 420
    // that gives 480 minutes, eight reduced hours. Dividing only once avoids rounding twice.
    return secs(floorDiv(scaled + 7 * kMinute / 2, 7 * kMinute) * kMinute);
}

CardPayroll computePayroll(const calc::CardDays& card, std::optional<int> month,
                           const Options& options, const Calendar& calendar,
                           const std::optional<Schedule>& schedule, const StoredTotals& stored) {
    CardPayroll out;
    MonthContext m;
    if (card.year && month && *month >= 1 && *month <= 12) {
        m = {true, *card.year, *month};
    }
    out.calendarKnown = m.known;

    // With no days there is nothing to recompute, so the stored totals are only rounded and the
    // function returns before rest days are counted or an option is applied.
    if (card.days.empty()) {
        out.daysKept = false;
        out.totals.ordinary = roundToMinute(stored.trab);
        out.totals.extra50 = roundToMinute(stored.extra);
        out.totals.night = roundToMinute(stored.noturna);
        out.totals.nightReduced = reducedNightHours(stored.noturna);
        out.totals.shortHours = roundToMinute(stored.menor);
        out.notes.emplace_back(
            "Cartão sem os dias guardados: apenas os totais do cartão, sem as opções.");
        return out;
    }

    if (m.known) {
        // The chrono type is spelled in full because the parameter `month` hides its short name.
        const sys_days first{year{m.year} / std::chrono::month{static_cast<unsigned>(m.month)} / 1};
        const Date last =
            year{m.year} / std::chrono::month{static_cast<unsigned>(m.month)} / std::chrono::last;
        for (sys_days d = first; d <= sys_days{last}; d += days{1}) {
            (calendar.IsRestDay(Date{d}) ? out.restDays : out.workingDays) += 1;
        }
    } else if (options.sundaysAndHolidaysAt100 || options.dsrReflex) {
        out.notes.emplace_back(
            "O mês do cartão não é o nome de um mês ou não tem ano: sem domingos, feriados "
            "nem reflexo no DSR.");
    }

    std::optional<std::int64_t> previousEnd;  // end of the last day with work, on the card's line
    for (const StoredDay& d : card.days) {
        DayPayroll p;
        p.day = d.day;
        const std::optional<Date> date = dateOf(m, d.day);
        p.dateKnown = date.has_value();
        if (date) {
            p.weekday = weekday{sys_days{*date}};
            p.holidayName = calendar.HolidayName(*date);
            p.restDay = calendar.IsRestDay(*date);
        }
        // The offset is in days from the card's day, 1 for work done after midnight. On the last
        // day of a month it reaches into the next one, which the calendar can answer as well.
        const auto restOn = [&](std::int64_t dayOffset) {
            return date && calendar.IsRestDay(Date{sys_days{*date} + days{dayOffset}});
        };

        const std::vector<Span> spans = periodsOf(d);
        const std::int64_t worked = workedOf(spans);

        std::int64_t ordinary = d.trab.Seconds();
        std::int64_t extra = d.extra.Seconds();
        std::int64_t shortHours = d.menor.Seconds();
        std::int64_t night = d.noturna.Seconds();
        std::int64_t at100 = 0;

        // Tolerance must come before the split at 100%, which starts from these figures. A day of
        // 08:07 against eight daily hours becomes exactly 08:00, with nothing extra or short.
        if (options.tolerance && withinTolerance(d, worked, schedule)) {
            ordinary = d.diaria.Seconds();
            extra = 0;
            shortHours = 0;
        }
        // Taken before hours at 100% are moved out of `extra`, so the two-hour alert still sees
        // all the overtime.
        const std::int64_t overtime = extra;  // beyond the daily hours, whatever its rate

        if (options.sundaysAndHolidaysAt100 && date) {
            // The day's hours in the order worked: first the ordinary, then the extra.
            const std::int64_t ordinaryWorked = std::min(ordinary, worked);
            const std::int64_t extraWorked = std::min(extra, worked - ordinaryWorked);
            const auto restIn = [&](std::int64_t begin, std::int64_t end) {
                std::int64_t rest = 0;
                for (const Span& s : clockOfWorked(spans, begin, end)) {
                    // Split at each midnight it crosses.
                    for (std::int64_t a = s.from; a < s.to;) {
                        // `k` is the calendar day this piece lies in, and the piece ends at that
                        // day's midnight at the latest. Saturday 22:00 to Sunday 02:00 gives two
                        // hours with k = 0 and two with k = 1; only the latter count as rest.
                        const std::int64_t k = floorDiv(a, kDay);
                        const std::int64_t b = std::min(s.to, (k + 1) * kDay);
                        if (restOn(k)) {
                            rest += b - a;
                        }
                        a = b;
                    }
                }
                return rest;
            };
            const std::int64_t restOrdinary = restIn(0, ordinaryWorked);
            const std::int64_t restExtra = restIn(ordinaryWorked, ordinaryWorked + extraWorked);
            at100 = restOrdinary + restExtra;
            extra -= restExtra;
            // The card's own day decides here. Work that runs from a rest day into an ordinary one
            // keeps the hours after midnight out of the 100% column.
            if (restOn(0)) {
                // A rest day owes no hours: nothing short, nothing credited beyond the worked.
                ordinary = ordinaryWorked - restOrdinary;
                shortHours = 0;
            } else {
                ordinary -= restOrdinary;
            }
        }

        if (options.nightExtension) {
            night += nightExtension(spans);
        }

        // Rounding waits until here so that the steps above work on exact seconds.
        p.ordinary = roundToMinute(secs(ordinary));
        p.extra50 = roundToMinute(secs(extra));
        p.hours100 = roundToMinute(secs(at100));
        p.night = roundToMinute(secs(night));
        p.nightReduced = reducedNightHours(secs(night));
        p.shortHours = roundToMinute(secs(shortHours));

        if (options.alerts) {
            if (m.known && !date) {
                p.remarks.push_back("O dia " + twoDigits(d.day) + "/" + twoDigits(m.month) + "/" +
                                    std::to_string(m.year) + " não existe.");
            }
            if (worked > 6 * kHour) {
                // Two periods that touch count as no break. The test of the size comes first, so
                // the second period is read only when it exists.
                if (spans.size() < 2 || spans[1].from == spans[0].to) {
                    p.remarks.emplace_back(
                        "Sem intervalo em jornada de mais de 6 horas (CLT art. 71).");
                } else if (spans[1].from - spans[0].to < kHour) {
                    p.remarks.push_back("Intervalo de " +
                                        hoursText(secs(spans[1].from - spans[0].to)) +
                                        ", menor que 1 hora (CLT art. 71).");
                }
            }
            if (!spans.empty() && previousEnd) {
                // Both ends are placed by day number, so the gap works without a known month and
                // grows by 24 hours for each day skipped. An end at 23:00 on day 10 and a start at
                // 08:00 on day 11 give nine hours.
                const std::int64_t gap =
                    static_cast<std::int64_t>(d.day) * kDay + spans.front().from - *previousEnd;
                if (gap < 0) {
                    p.remarks.emplace_back(
                        "Jornada começa antes do fim da jornada anterior (CLT art. 66).");
                } else if (gap < 11 * kHour) {
                    p.remarks.push_back("Descanso de " + hoursText(secs(gap)) +
                                        " entre jornadas, menor que 11 horas (CLT art. 66).");
                }
            }
            if (overtime > 2 * kHour) {
                p.remarks.push_back("Horas extras de " + hoursText(secs(overtime)) +
                                    " no dia, mais de 2 horas (CLT art. 59).");
            }
            if (worked > 10 * kHour) {
                p.remarks.push_back("Jornada de " + hoursText(secs(worked)) +
                                    ", mais de 10 horas (CLT art. 59).");
            }
        }
        // Updated after the alert has compared against the earlier day. A day without work leaves
        // the last end in place.
        if (!spans.empty()) {
            previousEnd = static_cast<std::int64_t>(d.day) * kDay + spans.back().to;
        }

        out.totals.ordinary += p.ordinary;
        out.totals.extra50 += p.extra50;
        out.totals.hours100 += p.hours100;
        out.totals.night += p.night;
        out.totals.shortHours += p.shortHours;
        out.days.push_back(std::move(p));
    }
    // Converted from the month's night total and not added up from the days, where rounding would
    // build up: three nights of one hour show 01:09 each, 03:27 together, while three hours
    // convert to 03:26.
    out.totals.nightReduced = reducedNightHours(out.totals.night);

    // Needs a known month for its day counts, and at least one working day to divide by. With
    // 20:00 extra in March 2027, 1200 minutes / 26 x 5 is 230.8, so the reflex is 03:51. Hours
    // moved to the 100% column are not part of the base.
    if (options.dsrReflex && m.known && out.workingDays > 0) {
        // extra50 / working days x rest days, to the nearest minute.
        const std::int64_t num = out.totals.extra50.Seconds() * out.restDays;
        const std::int64_t den = static_cast<std::int64_t>(out.workingDays) * kMinute;
        out.totals.dsr = secs(floorDiv(num + den / 2, den) * kMinute);
    }
    return out;
}

}  // namespace rules
