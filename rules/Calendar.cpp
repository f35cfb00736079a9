/*
 * Builds the list of a year's holidays from three sources: a table of fixed dates, distances from
 * a computed Easter Sunday, and the dates the office entered. A typed date goes through
 * readOfficeHoliday, which parses it and hands it to officeHolidayProblem, so that what comes out
 * is ready to join the office's list. HolidaysOf is the base of the queries: HolidayName filters
 * its list by date, and IsRestDay asks for a name through IsHoliday. Nothing is cached, so a name
 * lookup builds the whole year again.
 */
#include "rules/Calendar.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <set>

namespace rules {

namespace {

using namespace std::chrono;

// A zero in fromYear means the day has no starting year; nationalOn relies on that to tell days
// that hold in every year from those that began later.
struct FixedHoliday {
    unsigned day;
    unsigned month;
    std::string_view name;
    int fromYear;  // a national holiday from this year on
};
constexpr FixedHoliday kFixed[] = {
    {1, 1, "Confraternização Universal", 0},
    {21, 4, "Tiradentes", 0},
    {1, 5, "Dia do Trabalho", 0},
    {7, 9, "Independência do Brasil", 0},
    {12, 10, "Nossa Senhora Aparecida", 0},
    {2, 11, "Finados", 0},
    {15, 11, "Proclamação da República", 0},
    {20, 11, "Dia Nacional de Zumbi e da Consciência Negra", 2024},  // Lei 14.759/2023
    {25, 12, "Natal", 0},
};

// The distances are whole days from Easter Sunday, negative before it. With Easter on 28 March
// 2027, -47 gives 9 February and 60 gives 27 May.
constexpr MovableDayInfo kMovable[] = {
    {MovableDay::CarnivalMonday, "Carnaval", "Carnaval (segunda-feira)", -48, true, false},
    {MovableDay::CarnivalTuesday, "Carnaval", "Carnaval (terça-feira)", -47, true, false},
    {MovableDay::AshWednesday, "Quarta-feira de Cinzas", "Quarta-feira de Cinzas", -46, true,
     false},
    {MovableDay::GoodFriday, "Sexta-feira Santa", "Sexta-feira Santa", -2, false, true},
    {MovableDay::CorpusChristi, "Corpus Christi", "Corpus Christi", 60, true, false},
};

std::string twoDigits(int n) {
    return (n < 10 ? "0" : "") + std::to_string(n);
}

std::string dayMonthText(int day, int month) {
    return twoDigits(day) + "/" + twoDigits(month);
}

bool exists(const OfficeHoliday& h) {
    // The range test comes before the casts to unsigned below, which would turn a negative number
    // into a large one.
    if (h.month < 1 || h.month > 12 || h.day < 1 || h.day > 31) {
        return false;
    }
    // A recurring date exists when it exists in some year: 29/02 in leap years.
    const year y{h.year.value_or(2000)};
    // Without a year the test runs in 2000, a leap year, so 29/02 passes as a recurring date while
    // 31/04 still fails.
    return year_month_day{y, month{static_cast<unsigned>(h.month)},
                          day{static_cast<unsigned>(h.day)}}
        .ok();
}

// The national holiday on a day and month in every year (no year) or in the given year.
const FixedHoliday* nationalOn(int d, int m, std::optional<int> y) {
    // A recurring date matches only days without a starting year. So 20/11 with no year is not
    // found, 20/11/2023 is not found either, and 20/11/2024 is.
    for (const FixedHoliday& f : kFixed) {
        if (static_cast<int>(f.day) == d && static_cast<int>(f.month) == m &&
            (y ? *y >= f.fromYear : f.fromYear == 0)) {
            return &f;
        }
    }
    return nullptr;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && isBlank(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

// A number of `minDigits` to `maxDigits` digits and nothing else.
std::optional<int> number(std::string_view s, std::size_t minDigits, std::size_t maxDigits) {
    // The upper limit also keeps the value within an int: the callers ask for at most four digits.
    // A minimum of one refuses an empty text.
    if (s.size() < minDigits || s.size() > maxDigits) {
        return std::nullopt;
    }
    if (!std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    int value = 0;
    std::from_chars(s.data(), s.data() + s.size(), value);
    return value;
}

}  // namespace

// Integer arithmetic only. For 2027: a = 13, h = 1, l = 5 and m = 0, so h + l - 7m + 114 = 120;
// 120 / 31 gives month 3, and 120 % 31 + 1 gives day 28.
Date easterSunday(int y) {
    const int a = y % 19;
    const int b = y / 100;
    const int c = y % 100;
    const int d = b / 4;
    const int e = b % 4;
    const int f = (b + 8) / 25;
    const int g = (b - f + 1) / 3;
    const int h = (19 * a + b - d - g + 15) % 30;
    const int i = c / 4;
    const int k = c % 4;
    const int l = (32 + 2 * e + 2 * i - h - k) % 7;
    const int m = (a + 11 * h + 22 * l) / 451;
    const int mon = (h + l - 7 * m + 114) / 31;
    const int dd = (h + l - 7 * m + 114) % 31 + 1;
    return year{y} / month{static_cast<unsigned>(mon)} / day{static_cast<unsigned>(dd)};
}

std::span<const MovableDayInfo> movableDays() {
    return kMovable;
}

std::string officeDateText(const OfficeHoliday& h) {
    std::string text = dayMonthText(h.day, h.month);
    if (h.year) {
        text += "/" + std::to_string(*h.year);
    }
    return text;
}

// The checks run in order and the first one that fails gives the sentence, so a date that does not
// exist is reported before a missing description.
std::optional<std::string> officeHolidayProblem(const OfficeHoliday& h,
                                                std::span<const OfficeHoliday> listed) {
    if (!exists(h)) {
        return "A data " + officeDateText(h) + " não existe.";
    }
    if (h.year && (*h.year < 1900 || *h.year > 2999)) {
        return std::string("O ano da data deve estar entre 1900 e 2999.");
    }
    for (const OfficeHoliday& o : listed) {
        if (o.day != h.day || o.month != h.month) {
            continue;
        }
        // Equal years include both being absent, which is the same recurring date entered twice.
        if (o.year == h.year) {
            return "O feriado de " + officeDateText(h) + " já está na lista.";
        }
        // A listed recurring date covers the same day of a full date. The reverse is accepted: a
        // recurring date may join a list that holds a full date on that day.
        if (!o.year) {
            return "O dia " + dayMonthText(h.day, h.month) +
                   " já está na lista como feriado de todos os anos.";
        }
    }
    if (const FixedHoliday* f = nationalOn(h.day, h.month, h.year)) {
        return "O dia " + dayMonthText(h.day, h.month) + " já é feriado nacional (" +
               std::string(f->name) + ").";
    }
    if (trimmed(h.description).empty()) {
        return std::string("Digite a descrição do feriado.");
    }
    return std::nullopt;
}

OfficeHolidayEntry readOfficeHoliday(std::string_view dateText, std::string_view description,
                                     std::span<const OfficeHoliday> listed) {
    const std::string_view text = trimmed(dateText);
    OfficeHoliday h;
    bool read = false;
    const std::size_t slash1 = text.find('/');
    if (slash1 != std::string_view::npos) {
        const std::size_t slash2 = text.find('/', slash1 + 1);
        const auto d = number(text.substr(0, slash1), 1, 2);
        // The month runs up to the second slash, or to the end when there is none. In "5/3/2027"
        // the slashes are at 1 and 3, so one character is read. Blanks beside a slash make the
        // number fail.
        const auto m =
            number(text.substr(slash1 + 1, slash2 == std::string_view::npos ? std::string_view::npos
                                                                            : slash2 - slash1 - 1),
                   1, 2);
        std::optional<int> y;
        // Tells a year left out from a year that could not be read. Without it, "01/05/27" would
        // be taken as a recurring holiday.
        bool yearRead = true;
        if (slash2 != std::string_view::npos) {
            y = number(text.substr(slash2 + 1), 4, 4);
            yearRead = y.has_value();
        }
        if (d && m && yearRead) {
            h.day = *d;
            h.month = *m;
            h.year = y;
            read = true;
        }
    }
    if (!read) {
        return {std::nullopt,
                "Digite a data como dd/mm (feriado de todos os anos) ou dd/mm/aaaa (só "
                "naquele ano)."};
    }
    h.description = std::string(trimmed(description));
    if (auto problem = officeHolidayProblem(h, listed)) {
        return {std::nullopt, std::move(*problem)};
    }
    return {std::move(h), {}};
}

Calendar::Calendar(const Options& options, std::vector<OfficeHoliday> office)
    : options_(options), office_(std::move(office)) {}

std::vector<Holiday> Calendar::HolidaysOf(int y) const {
    std::vector<Holiday> out;
    for (const FixedHoliday& f : kFixed) {
        if (y >= f.fromYear) {
            out.push_back({year{y} / month{f.month} / day{f.day}, std::string(f.name),
                           HolidayKind::National});
        }
    }
    // Adding days needs the serial form of the date; year_month_day has no arithmetic in days.
    const sys_days easter{easterSunday(y)};
    for (const MovableDayInfo& m : kMovable) {
        if (options_.Keeps(m.day)) {
            out.push_back(
                {Date{easter + days{m.daysFromEaster}}, std::string(m.name), HolidayKind::Movable});
        }
    }
    for (const OfficeHoliday& o : office_) {
        if (o.year && *o.year != y) {
            continue;
        }
        const Date date =
            year{y} / month{static_cast<unsigned>(o.month)} / day{static_cast<unsigned>(o.day)};
        if (date.ok()) {  // a recurring 29/02 only in leap years
            out.push_back({date, o.description, HolidayKind::Office});
        }
    }
    // The sort must be stable: holidays on one date keep the order national, movable, office, and
    // HolidayName joins them in that order. In 2000 Good Friday fell on 21 April, which gives
    // "Tiradentes / Sexta-feira Santa".
    std::stable_sort(out.begin(), out.end(),
                     [](const Holiday& a, const Holiday& b) { return a.date < b.date; });
    return out;
}

std::string Calendar::HolidayName(Date date) const {
    std::string name;
    std::set<std::string> names;
    for (const Holiday& h : HolidaysOf(static_cast<int>(date.year()))) {
        // A name is written once per date, even when a recurring and a full office date on the
        // same day carry the same description.
        if (h.date == date && !names.contains(h.name)) {
            names.insert(h.name);
            name += name.empty() ? "" : " / ";
            name += h.name;
        }
    }
    return name;
}

bool Calendar::IsRestDay(Date date) const {
    // The Sunday test comes first, so a Sunday is answered without building the year's holidays.
    return weekday{sys_days{date}} == Sunday || IsHoliday(date);
}

std::string_view weekdayName(std::chrono::weekday d) {
    static constexpr std::array<std::string_view, 7> kNames = {
        "Domingo",      "Segunda-feira", "Terça-feira", "Quarta-feira",
        "Quinta-feira", "Sexta-feira",   "Sábado"};
    // The encoding counts from 0 for Sunday, the order of the table. The remainder keeps the index
    // inside the table even for a weekday that is not valid.
    return kNames[d.c_encoding() % 7];
}

}  // namespace rules
