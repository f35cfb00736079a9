/*
 * Reads a time clock's AFD file, in any of three fixed-position layouts, into one AfdFile of
 * header, punches, other records and a list of problems. Both entry points cut the input into
 * pieces for Parser::feed(), which joins them into lines; the first line that is not blank must be
 * a header, and its length picks the layout for all that follows. After that a line either takes
 * the short way of plainPunch() or becomes a LineText that record() checks and hands to the reader
 * of its type. Finishing is a separate step: finish() takes a last line without a line feed, adds
 * the problems known only at the end and gives up the result, so a Parser serves for one file. Bad
 * records become problems and reading goes on, while input that cannot be an AFD ends in an
 * exception. The date memo, the table of good keys and the check code variant carry over from line
 * to line only to save work.
 */
#include "timeclock/AfdReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <map>

#include "base/SystemError.h"
#include "base/Utf8.h"
#include "timeclock/AfdText.h"
#include "timeclock/Crc16.h"
#include "timeclock/PersonId.h"
#include "timeclock/Testing.h"

namespace timeclock {

namespace {

constexpr std::size_t kPiece = 256 * 1024;  // read and reported a quarter megabyte at a time
// A line that holds just this text, with or without blanks after it, is passed over wherever it
// comes after the header; nothing is verified with it.
constexpr std::string_view kSignature = "ASSINATURA_DIGITAL_EM_ARQUIVO_P7S";
constexpr std::string_view kNotAfd = "O arquivo não é um AFD: ";

// ---------------------------------------------------------------------------------------------
// One line as characters (timeclock/AfdText.h): positions are 1-based and inclusive, as the
// layouts give them; positions past the end read as blanks.

class LineText {
  public:
    // Decides once per line how bytes map to characters, so that positions count characters even
    // when a name has accents. Pure ASCII is the cheap case; otherwise valid UTF-8 gets a table of
    // offsets, and the rest is taken as one byte per character. The table lives in the caller's
    // vector, reused to save allocations, so building another LineText with it spoils this one
    // when both are UTF-8. The line's bytes are borrowed too.
    LineText(std::string_view bytes, std::vector<std::uint32_t>& offsets) : bytes_(bytes) {
        // Eight bytes a step: whether any has its top bit set, is below 0x20 or is 0x7F.
        constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
        constexpr std::uint64_t kTops = 0x8080808080808080ULL;
        std::uint64_t high = 0;
        std::uint64_t control = 0;
        std::size_t i = 0;
        for (; i + 8 <= bytes.size(); i += 8) {
            std::uint64_t x = 0;
            // memcpy reads the eight bytes whatever their alignment; a cast pointer would not be
            // allowed to. Byte order does not matter, as only "some byte has it" is asked.
            std::memcpy(&x, bytes.data() + i, 8);
            high |= x;
            // The subtraction sets a byte's top bit when the byte was below 0x20, and ~x drops
            // bytes that had it already: 0x1F gives 0xFF and counts, 0x20 gives 0x00 and does not.
            // A borrow can mark a neighbour wrongly, but it starts only at a byte that is itself a
            // control, so the answer for the whole word holds.
            control |= (x - kOnes * 0x20) & ~x;
            // After this a byte of 0x7F is zero, and the next line finds a zero byte by the same
            // borrow.
            const std::uint64_t y = x ^ (kOnes * 0x7F);
            control |= (y - kOnes) & ~y;
        }
        for (; i < bytes.size(); ++i) {
            const auto b = static_cast<unsigned char>(bytes[i]);
            high |= b;
            // A tail byte lands in the lowest byte of the word, and the masks below keep the top
            // bit of every byte, so the tail and the full words share one test.
            control |= (b < 0x20 || b == 0x7F) ? kTops : 0;
        }
        high &= kTops;
        control_ = (control & kTops) != 0;
        if (high == 0) {
            kind_ = Kind::Ascii;
            chars_ = bytes.size();
        } else if (base::isValidUtf8(bytes)) {
            kind_ = Kind::Utf8;
            offsets.clear();
            for (std::size_t i = 0; i < bytes.size(); ++i) {
                // Bytes of the form 10xxxxxx continue a character and start none. The five bytes
                // C3 A7 C3 A3 6F give starts 0, 2 and 4, so three characters.
                if ((static_cast<unsigned char>(bytes[i]) & 0xC0) != 0x80) {
                    offsets.push_back(static_cast<std::uint32_t>(i));
                }
            }
            chars_ = offsets.size();
            // One offset more than there are characters: the end of the last character is looked
            // up as the start of the next, and index chars_ must exist.
            offsets.push_back(static_cast<std::uint32_t>(bytes.size()));
            offsets_ = &offsets;
        } else {
            kind_ = Kind::Latin1;
            chars_ = bytes.size();
        }
    }

    std::size_t size() const { return chars_; }
    bool hasControl() const { return control_; }

    // The bytes of the characters at positions from..to, as written.
    std::string_view raw(std::size_t from, std::size_t to) const {
        // Both ends are clamped to the line, so a field past the end comes out empty or short and
        // never reads outside it. Positions start at 1, and `from` may be at most one past `to`
        // once clamped.
        const std::size_t begin = offset(std::min(from - 1, chars_));
        const std::size_t end = offset(std::min(to, chars_));
        return bytes_.substr(begin, end - begin);
    }

    // The bytes of every character before `position`: what a check code there covers.
    std::string_view before(std::size_t position) const {
        return bytes_.substr(0, offset(std::min(position - 1, chars_)));
    }

    // The text of positions from..to in UTF-8, blanks around it trimmed.
    std::string text(std::size_t from, std::size_t to) const {
        // Only the blank 0x20 is trimmed. The result is a copy, so it may outlive the line, unlike
        // what raw() and before() return.
        std::string_view r = raw(from, to);
        while (!r.empty() && r.front() == ' ') {
            r.remove_prefix(1);
        }
        while (!r.empty() && r.back() == ' ') {
            r.remove_suffix(1);
        }
        if (kind_ != Kind::Latin1) {
            return std::string(r);
        }
        std::string out;
        out.reserve(r.size() * 2);
        for (char c : r) {
            const auto b = static_cast<unsigned char>(c);
            if (b < 0x80) {
                out += c;
            } else {
                // A Latin-1 byte is its own code point, which takes two bytes in UTF-8: 0xE7
                // becomes 0xC3 0xA7. That is why twice the size was reserved.
                out += static_cast<char>(0xC0 | (b >> 6));
                out += static_cast<char>(0x80 | (b & 0x3F));
            }
        }
        return out;
    }

    // The character at `position` when it is ASCII, else '\0'.
    char at(std::size_t position) const {
        const std::string_view r = raw(position, position);
        // A position past the end gives an empty view and an accented UTF-8 character one of two
        // bytes, so both come out as '\0', as does a single byte of 0x80 or more.
        return r.size() == 1 && static_cast<unsigned char>(r[0]) < 0x80 ? r[0] : '\0';
    }

    // Whether every character from `position` to the end is a blank.
    bool blankFrom(std::size_t position) const {
        // A position past the end leaves nothing to look at and counts as blank, so callers may
        // ask about the place right after a line's last character.
        const std::string_view r = raw(position, chars_);
        return std::all_of(r.begin(), r.end(), [](char c) { return c == ' '; });
    }

  private:
    enum class Kind { Ascii, Utf8, Latin1 };
    std::size_t offset(std::size_t index) const {
        return kind_ == Kind::Utf8 ? (*offsets_)[index] : index;
    }

    std::string_view bytes_;
    Kind kind_ = Kind::Ascii;
    std::size_t chars_ = 0;
    bool control_ = false;
    const std::vector<std::uint32_t>* offsets_ = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Numbers, dates and times.

bool digitsValue(std::string_view text, std::int64_t& value) {
    // Blanks and signs are refused as well as letters, and `value` is left alone on failure.
    // Nothing guards against overflow, so the text must stay within 18 digits; the callers here
    // pass fields of nine.
    if (text.empty()) {
        return false;
    }
    std::int64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        v = v * 10 + (c - '0');
    }
    value = v;
    return true;
}

// The number written in `count` digits from `at`, or -1 when one of them is no digit.
int digitsAt(std::string_view text, std::size_t at, std::size_t count) {
    // The caller must have checked that `text` reaches at + count, and count may be nine at most
    // for the number to fit an int.
    int v = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        // In unsigned arithmetic a character below '0' wraps to a huge number, so the one
        // comparison with 9 catches both sides.
        const unsigned d = static_cast<unsigned char>(text[i]) - unsigned{'0'};
        if (d > 9) {
            return -1;
        }
        v = v * 10 + static_cast<int>(d);
    }
    return v;
}

// A digit's value, or -1.
inline int digit(char c) {
    const unsigned d = static_cast<unsigned char>(c) - unsigned{'0'};
    return d <= 9 ? static_cast<int>(d) : -1;
}

// The number written in the two characters at `p`, or -1 when one of them is no digit.
inline int twoDigitsAt(const char* p) {
    const unsigned a = static_cast<unsigned char>(p[0]) - unsigned{'0'};
    const unsigned b = static_cast<unsigned char>(p[1]) - unsigned{'0'};
    return a <= 9 && b <= 9 ? static_cast<int>(a * 10 + b) : -1;
}

// Whether the eight characters at `p` are digits, and their number: the eight taken as one
// word and worked out two, four and eight at a time.
inline bool eightDigits(const char* p, std::uint32_t& value) {
    // The word arithmetic needs the first character in the lowest byte, hence the plain loop on
    // other machines. `value` means something only when the result is true.
    if constexpr (std::endian::native == std::endian::little) {
        std::uint64_t x = 0;
        std::memcpy(&x, p, 8);
        // Each byte 0x30 to 0x39: its top half 3, and still 3 with 6 added.
        if (((x & 0xF0F0F0F0F0F0F0F0ULL) | (((x + 0x0606060606060606ULL) & 0xF0F0F0F0F0F0F0F0ULL) >>
                                            4)) != 0x3333333333333333ULL) {
            return false;
        }
        // For "12345678" the bytes become 1 to 8, and the next step puts 12, 34, 56 and 78 in
        // bytes 0, 2, 4 and 6. The two products then add up in the upper half: 12 * 1000000 + 56 *
        // 100 and 34 * 10000 + 78, together 12345678. The lower half stays far too small to carry
        // into it.
        x -= 0x3030303030303030ULL;
        x = x * 10 + (x >> 8);
        x = (((x & 0x000000FF000000FFULL) * (100 + (1000000ULL << 32))) +
             (((x >> 16) & 0x000000FF000000FFULL) * (1 + (10000ULL << 32)))) >>
            32;
        value = static_cast<std::uint32_t>(x);
        return true;
    } else {
        const int v = digitsAt(std::string_view(p, 8), 0, 8);
        value = static_cast<std::uint32_t>(v);
        return v >= 0;
    }
}

std::string inQuotes(std::string_view text) {
    return "\"" + lineToUtf8(text) + "\"";
}

std::string twoDigits(int v) {
    return (v < 10 ? "0" : "") + std::to_string(v);
}

std::string shownDate(int d, int m, int y) {
    std::string year = std::to_string(y);
    // Years are padded to four digits, so the year 999 shows as 0999, the way it stood in the
    // file.
    year.insert(0, year.size() < 4 ? 4 - year.size() : 0, '0');
    return twoDigits(d) + "/" + twoDigits(m) + "/" + year;
}

// Each returns what is wrong (a phrase that begins in lower case), or nothing when it reads.
std::string checkDate(int y, int m, int d, Date& out) {
    // The date is built before its parts are checked, which chrono allows; it is used only after
    // the test below. That test includes ok(), which knows the length of each month, so 30/02/2024
    // is refused though each number is in range alone.
    const Date date{std::chrono::year{y}, std::chrono::month{static_cast<unsigned>(m)},
                    std::chrono::day{static_cast<unsigned>(d)}};
    if (y < 1900 || y > 2099 || m < 1 || m > 12 || d < 1 || !date.ok()) {
        return "data que não existe: " + shownDate(d, m, y);
    }
    out = date;
    return {};
}

std::string checkTime(int h, int m, int s) {
    // The parts come from digitsAt() or twoDigitsAt() and are not negative here, so only the upper
    // ends are tested. 24:00 and a leap second of 60 are refused. Seconds are shown only when they
    // are not zero, since the 1510 and 595 layouts write none.
    if (h > 23 || m > 59 || s > 59) {
        return "hora que não existe: " + twoDigits(h) + ":" + twoDigits(m) +
               (s != 0 ? ":" + twoDigits(s) : "");
    }
    return {};
}

LocalMinutes atTime(std::chrono::local_days date, int h, int m) {
    return LocalMinutes{date.time_since_epoch() + std::chrono::hours{h} + std::chrono::minutes{m}};
}

// The last date read as it was written: a clock's records come a day at a time, so most dates
// are the one before.
struct DateMemo {
    std::array<char, 10> text{};
    std::size_t size = 0;
    std::chrono::local_days date;

    bool holds(std::string_view written) const {
        return written.size() == size && std::memcmp(text.data(), written.data(), size) == 0;
    }
    // The same for a date of 8 or 10 characters, as words.
    [[gnu::always_inline]] bool holds(const char* written, std::size_t n) const {
        // Both sides must have n readable characters, and n must be 8 or 10. The eight bytes of
        // `text` can always be read, as the array is larger and starts zeroed. With n at 8 the
        // last two words stay 0 and compare equal.
        std::uint64_t a = 0;
        std::uint64_t b = 0;
        std::memcpy(&a, text.data(), 8);
        std::memcpy(&b, written, 8);
        std::uint16_t c = 0;
        std::uint16_t d = 0;
        if (n == 10) {
            std::memcpy(&c, text.data() + 8, 2);
            std::memcpy(&d, written + 8, 2);
        }
        return size == n && a == b && c == d;
    }
    void keep(std::string_view written, std::chrono::local_days d) {
        size = std::min(written.size(), text.size());
        std::memcpy(text.data(), written.data(), size);
        date = d;
    }
};

// 671: "AAAA-MM-dd".
std::string readIsoDate(std::string_view f, Date& out) {
    if (f.size() != 10 || f[4] != '-' || f[7] != '-') {
        return "data ilegível: " + inQuotes(f);
    }
    const int y = digitsAt(f, 0, 4);
    const int m = digitsAt(f, 5, 2);
    const int d = digitsAt(f, 8, 2);
    if (y < 0 || m < 0 || d < 0) {
        return "data ilegível: " + inQuotes(f);
    }
    return checkDate(y, m, d, out);
}

// 671: "AAAA-MM-ddThh:mm:ss-0300"; the zone is checked for its form only and otherwise ignored.
std::string readIsoDateTime(std::string_view f, LocalMinutes& out, DateMemo& memo) {
    // The size comes first: everything after it indexes up to position 23 without another check.
    if (f.size() != 24 || f[4] != '-' || f[7] != '-' || f[10] != 'T' || f[13] != ':' ||
        f[16] != ':' || (f[19] != '-' && f[19] != '+')) {
        return "data e hora ilegíveis: " + inQuotes(f);
    }
    // The time is parsed before the date is looked up, so a remembered date cannot hide unreadable
    // digits elsewhere in the field.
    const int h = digitsAt(f, 11, 2);
    const int mi = digitsAt(f, 14, 2);
    const int s = digitsAt(f, 17, 2);
    if (h < 0 || mi < 0 || s < 0 || digitsAt(f, 20, 4) < 0) {
        return "data e hora ilegíveis: " + inQuotes(f);
    }
    // The date is keyed by its ten characters as written. In the usual run of records of one day,
    // only the first pays for parsing and the calendar check.
    const std::string_view written = f.substr(0, 10);
    if (!memo.holds(written)) {
        const int y = digitsAt(f, 0, 4);
        const int mo = digitsAt(f, 5, 2);
        const int d = digitsAt(f, 8, 2);
        if (y < 0 || mo < 0 || d < 0) {
            return "data e hora ilegíveis: " + inQuotes(f);
        }
        Date date;
        std::string wrong = checkDate(y, mo, d, date);
        if (!wrong.empty()) {
            return wrong;
        }
        memo.keep(written, std::chrono::local_days{date});
    }
    // The date is settled first, so a line wrong in both is reported for its date. Seconds are
    // checked and then dropped: 08:15:59 is kept as 08:15.
    std::string wrong = checkTime(h, mi, s);
    if (wrong.empty()) {
        out = atTime(memo.date, h, mi);
    }
    return wrong;
}

// 1510 and 595: "ddmmaaaa".
std::string readDdmmyyyy(std::string_view f, Date& out) {
    // A wrong size gives -1 for all three parts and so ends in the same message as a letter would,
    // without reading past the end of the field.
    const int d = f.size() == 8 ? digitsAt(f, 0, 2) : -1;
    const int m = f.size() == 8 ? digitsAt(f, 2, 2) : -1;
    const int y = f.size() == 8 ? digitsAt(f, 4, 4) : -1;
    if (y < 0 || m < 0 || d < 0) {
        return "data ilegível: " + inQuotes(f);
    }
    return checkDate(y, m, d, out);
}

// 1510 and 595: "ddmmaaaa" and "hhmm".
std::string readDateAndTime(std::string_view date, std::string_view time, LocalMinutes& out,
                            DateMemo& memo) {
    const int h = time.size() == 4 ? digitsAt(time, 0, 2) : -1;
    const int m = time.size() == 4 ? digitsAt(time, 2, 2) : -1;
    // All eight digits of the date are tested before the memo is asked, so an unreadable date is
    // quoted together with its time, just as it stands in the line.
    if (h < 0 || m < 0 || date.size() != 8 || digitsAt(date, 0, 8) < 0) {
        return "data e hora ilegíveis: " + inQuotes(std::string(date) + std::string(time));
    }
    if (!memo.holds(date)) {
        Date d;
        std::string wrong = readDdmmyyyy(date, d);
        if (!wrong.empty()) {
            return wrong;
        }
        memo.keep(date, std::chrono::local_days{d});
    }
    std::string wrong = checkTime(h, m, 0);
    if (wrong.empty()) {
        out = atTime(memo.date, h, m);
    }
    return wrong;
}

std::string capitalized(std::string phrase) {
    if (!phrase.empty() && phrase[0] >= 'a' && phrase[0] <= 'z') {
        phrase[0] = static_cast<char>(phrase[0] - 'a' + 'A');
    }
    return phrase;
}

std::string withThousands(std::uint64_t value) {
    const std::string digits = std::to_string(value);
    std::string shown;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A point goes in wherever the digits still to come are a multiple of three: 1234567 has
        // six left after the first and three left after the fourth, giving 1.234.567.
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            shown += '.';
        }
        shown += digits[i];
    }
    return shown;
}

// A size as the operator reads it: whole megabytes (or kilobytes, below one), rounded up.
std::string shownSize(std::uint64_t bytes) {
    constexpr std::uint64_t kKb = 1024;
    constexpr std::uint64_t kMb = 1024 * kKb;
    if (bytes < kMb) {
        // Adding one less than the unit makes the division round up, so a file one byte over the
        // limit does not show the same size as the limit: 1048577 bytes show as 2 MB.
        return withThousands((bytes + kKb - 1) / kKb) + " KB";
    }
    return withThousands((bytes + kMb - 1) / kMb) + " MB";
}

[[noreturn]] void refuse(const std::string& why) {
    throw AfdRefused(std::string(kNotAfd) + why);
}

[[noreturn]] void refuseTooLarge(std::uint64_t size, std::uint64_t limit) {
    throw AfdRefused("O arquivo é grande demais para um AFD: tem " + shownSize(size) +
                     ", e o programa lê até " + shownSize(limit) + ".");
}

// ---------------------------------------------------------------------------------------------
// The records of each layout.

struct RecordShape {
    char type;
    std::size_t length;  // 0: any length (595 events, read only for their NSR)
    bool crc;            // a check code in the last four positions
};

constexpr std::array<RecordShape, 6> k671 = {{{'2', 331, true},
                                              {'3', 50, true},
                                              {'4', 73, true},
                                              {'5', 118, true},
                                              {'6', 36, false},
                                              {'7', 137, false}}};
constexpr std::array<RecordShape, 4> k1510 = {
    {{'2', 299, false}, {'3', 34, false}, {'4', 34, false}, {'5', 87, false}}};
constexpr std::array<RecordShape, 5> k595 = {
    {{'2', 303, true}, {'3', 38, true}, {'4', 38, true}, {'5', 91, true}, {'6', 0, false}}};

// lengthFits() counts by the enumerator's value and refuseRecordsOfAnotherLayout() turns the index
// back into a layout through this list, so the order here must be that of the enumerators.
constexpr std::array<Layout, 3> kLayouts = {Layout::Portaria671, Layout::Portaria1510,
                                            Layout::Portaria595};

const RecordShape* shapeOf(Layout layout, char type) {
    // The pointer returned is into one of the constant tables, so it stays good for the whole run.
    // nullptr means the layout has no such type, as with '7' outside 671 or '6' in 1510.
    auto find = [type](const auto& shapes) -> const RecordShape* {
        for (const RecordShape& s : shapes) {
            if (s.type == type) {
                return &s;
            }
        }
        return nullptr;
    };
    switch (layout) {
        case Layout::Portaria671:
            return find(k671);
        case Layout::Portaria1510:
            return find(k1510);
        case Layout::Portaria595:
            return find(k595);
    }
    return nullptr;
}

// The three lengths differ, and header() relies on that to tell the layouts apart. Two layouts
// with one length would make the later in kLayouts win.
std::size_t headerLength(Layout layout) {
    switch (layout) {
        case Layout::Portaria671:
            return 302;
        case Layout::Portaria1510:
            return 232;
        case Layout::Portaria595:
            return 236;
    }
    return 0;
}

std::string leftOut(char type) {
    return type == '3' || type == '7' ? "a marcação fica de fora" : "o registro fica de fora";
}

// ---------------------------------------------------------------------------------------------
// The reader: lines in, records and problems out.

class Parser {
  public:
    // `sizeHint`: the file's size, to make room for its punches at once. `atOnce`: whether the
    // usual punch is read at once.
    Parser(const ReadOptions& options, std::uint64_t sizeHint, bool atOnce = true)
        : options_(options), sizeHint_(sizeHint), atOnce_(atOnce) {}

    // The next piece of the file, cut anywhere.
    void feed(std::string_view piece) {
        while (!piece.empty()) {
            const void* lf = std::memchr(piece.data(), '\n', piece.size());
            if (lf == nullptr) {
                // Checked before appending, so input without line feeds cannot pile up in memory.
                // The one byte over the limit leaves room for a carriage return that line() will
                // drop. The number is lines_ + 1 because line() has not counted this one yet.
                if (pending_.size() + piece.size() > kMaxLineBytes + 1) {
                    refuseLongLine(lines_ + 1);
                }
                pending_.append(piece);
                return;
            }
            const auto length =
                static_cast<std::size_t>(static_cast<const char*>(lf) - piece.data());
            // A line that lies whole in the piece is read where it is, without a copy. Only one
            // cut by the end of a piece is joined in pending_: pieces "ab" and "c\nd" give the
            // line "abc" and leave "d" waiting.
            if (pending_.empty()) {
                line(piece.substr(0, length));
            } else {
                if (pending_.size() + length > kMaxLineBytes + 1) {
                    refuseLongLine(lines_ + 1);
                }
                pending_.append(piece.substr(0, length));
                line(pending_);
                pending_.clear();
            }
            piece.remove_prefix(length + 1);
        }
    }

    AfdFile finish() {
        if (!pending_.empty()) {
            line(pending_);
            pending_.clear();
        }
        if (!haveHeader_) {
            throw AfdRefused("O arquivo está vazio: não é um AFD.");
        }
        // This goes before the other reports because it throws: with the wrong header the whole
        // list would be noise.
        refuseRecordsOfAnotherLayout();
        // The wrong numbers are added before the file's own problems, so they compete for the
        // limit with the line problems already there. All of these are pushed at the end with
        // their own line numbers, and the sort below puts them in place; it is stable, so problems
        // of one line keep their order.
        reportBadKeys();
        if (!trailerLine_) {
            fileProblem(lines_,
                        "O arquivo termina sem o trailer (o registro 999999999): pode ter "
                        "sido cortado.");
        }
        if (afterTrailerFirst_ != 0) {
            fileProblem(afterTrailerFirst_, afterTrailerFirst_ == afterTrailerLast_
                                                ? "Há uma linha depois do trailer; fica de fora."
                                                : "Há linhas depois do trailer (até a linha " +
                                                      std::to_string(afterTrailerLast_) +
                                                      "); ficam de fora.");
        }
        std::stable_sort(file_.problems.begin(), file_.problems.end(),
                         [](const Problem& a, const Problem& b) { return a.line < b.line; });
        file_.lines = lines_;
        // A member is not moved out by a plain return, so without the move the whole file would be
        // copied. The parser is spent afterwards.
        return std::move(file_);
    }

  private:
    [[noreturn]] static void refuseLongLine(std::int64_t lineNo) {
        refuse("a linha " + std::to_string(lineNo) + " é longa demais para um registro de AFD.");
    }

    void problem(std::string text) {
        if (file_.problems.size() < listedLimit()) {
            file_.problems.push_back({lines_, std::move(text)});
        } else {
            ++file_.problemsNotListed;
        }
    }
    // Problems of the whole file are listed past the limit: there are only a few of them.
    void fileProblem(std::int64_t lineNo, std::string text) {
        file_.problems.push_back({lineNo, std::move(text)});
        ++fileProblems_;
    }
    // Every file problem takes a place in the same list, so the limit grows with them. With a
    // limit of 100 and two header problems, line problems are still listed until there are 102.
    std::size_t listedLimit() const { return options_.maxProblems + fileProblems_; }

    void line(std::string_view bytes) {
        ++lines_;
        // A UTF-8 byte order mark would push every header position off by one character, so it
        // goes before anything is measured.
        if (lines_ == 1 && bytes.substr(0, 3) == "\xEF\xBB\xBF") {
            bytes.remove_prefix(3);
        }
        if (!bytes.empty() && bytes.back() == '\r') {
            bytes.remove_suffix(1);
        }
        if (bytes.size() > kMaxLineBytes) {
            refuseLongLine(lines_);
        }
        // The length is 0 before the header and after the trailer, which keeps the short way to
        // the records between them. The line's size is counted in bytes here, and a punch in its
        // usual form has one byte per character.
        if (plainPunchLength_ != 0 && bytes.size() == plainPunchLength_ && plainPunch(bytes)) {
            return;
        }
        // A blank line still counts in the line numbers but not as a record, nor as something
        // after the trailer. An empty line passes this test too, so bytes[0] exists below.
        if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == ' '; })) {
            return;
        }
        const LineText text(bytes, offsets_);
        if (!haveHeader_) {
            header(text);
            return;
        }
        // The comparison of one character spares most lines the longer one. This must come before
        // the trailer test, or a signature after the trailer would be reported as a stray line.
        if (bytes[0] == kSignature[0] && text.raw(1, kSignature.size()) == kSignature &&
            text.blankFrom(kSignature.size() + 1)) {
            return;
        }
        if (trailerLine_) {
            afterTrailerFirst_ = afterTrailerFirst_ == 0 ? lines_ : afterTrailerFirst_;
            afterTrailerLast_ = lines_;
            return;
        }
        record(text);
    }

    // ---- The usual punch at once: a type 3 record of its exact length, every field in its
    // usual form and good, its employee's number already found good, the check code in the
    // variant of the lines before. It has the same effect as record() on it; any other line,
    // and any doubt, goes the whole way there, which reports what is wrong.

    bool plainPunch(std::string_view b) {
        // The caller has matched the line's length to the layout's punch, so every fixed offset
        // below lies inside it. No counter or list may change before the last check has passed:
        // after false the same line goes through record(), which counts it again.
        const char* p = b.data();
        std::uint32_t first8 = 0;
        const int ninth = digit(p[8]);
        if (p[9] != '3' || !eightDigits(p, first8) || ninth < 0) {
            return false;
        }
        const std::int64_t nsr = std::int64_t{first8} * 10 + ninth;
        // This NSR marks the trailer whatever its tenth character is, and record() must see it.
        if (nsr == 999999999) {
            return false;
        }
        const bool p671 = file_.layout == Layout::Portaria671;
        LocalMinutes when;
        std::string_view digits;
        // Offsets from 0 here, against positions from 1 in the layouts: p + 34 is position 35,
        // where punch671() reads its key, and p + 22 is position 23, as in punch1510(). These
        // fields and the NSR cover the line up to the check code, which is why no separate search
        // for control characters is needed.
        if (p671 ? !plainIsoDateTime(p + 10, when) || !knownKey(p + 34, true, digits)
                 : !plainDateAndTime(p + 10, when) || !knownKey(p + 22, false, digits)) {
            return false;
        }
        if (file_.layout != Layout::Portaria1510) {
            const std::size_t covered = b.size() - 4;
            // crcFirst_ goes in by value and again as the place to write to, so the variant can
            // carry over from one line to the next.
            if (!crcMatches(std::string_view(p, covered), std::string_view(p + covered, 4),
                            crcFirst_, &crcFirst_)) {
                return false;
            }
        }
        ++counts_[static_cast<unsigned char>('3')];
        // The next number in order is the usual case and has nothing to report, so the call is
        // spared. The first record and every jump or repeat go through sequence().
        if (lastNsr_ && nsr == *lastNsr_ + 1) {
            lastNsr_ = nsr;
        } else {
            sequence(nsr);
        }
        ++recordsSeen_;
        ++recordsFitting_;
        // Made in place: a key moved into the list is copied again, from bytes just written.
        Punch& punch = file_.punches.emplace_back();
        // `digits` points into the line, so it is copied into the punch now. The type is not set,
        // so this relies on Punch's default being '3'.
        punch.nsr = nsr;
        punch.line = lines_;
        punch.key.append(digits.data(), digits.size());
        punch.when = when;
        return true;
    }

    // readIsoDateTime's good case, from the field's 24 characters.
    bool plainIsoDateTime(const char* f, LocalMinutes& out) {
        if (f[4] != '-' || f[7] != '-' || f[10] != 'T' || f[13] != ':' || f[16] != ':' ||
            (f[19] != '-' && f[19] != '+')) {
            return false;
        }
        const int h = twoDigitsAt(f + 11);
        const int mi = twoDigitsAt(f + 14);
        const int s = twoDigitsAt(f + 17);
        if (h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59 || twoDigitsAt(f + 20) < 0 ||
            twoDigitsAt(f + 22) < 0) {
            return false;
        }
        const std::string_view written(f, 10);
        if (!dates_.holds(f, 10)) {
            Date date;
            // The phrase is thrown away: any doubt returns false, and the full reader then finds
            // the same error again and words it.
            if (!readIsoDate(written, date).empty()) {
                return false;
            }
            dates_.keep(written, std::chrono::local_days{date});
        }
        out = atTime(dates_.date, h, mi);
        return true;
    }

    // readDateAndTime's good case, from the 8 characters of the date and the 4 of the time.
    bool plainDateAndTime(const char* f, LocalMinutes& out) {
        const int h = twoDigitsAt(f + 8);
        const int m = twoDigitsAt(f + 10);
        if (h < 0 || h > 23 || m < 0 || m > 59) {
            return false;
        }
        const std::string_view date(f, 8);
        if (!dates_.holds(f, 8)) {
            Date d;
            if (!readDdmmyyyy(date, d).empty()) {
                return false;
            }
            dates_.keep(date, std::chrono::local_days{d});
        }
        out = atTime(dates_.date, h, m);
        return true;
    }

    // key()'s good case, from the field's 12 characters, for a number found good before.
    bool knownKey(const char* field, bool p671, std::string_view& digits) const {
        const std::uint64_t known = commonForm(std::string_view(field, 12), p671, digits);
        // The multiplier scatters the number and the top 10 bits pick one of 1024 slots. The full
        // number is compared, so two that share a slot are never confused. 0 must be ruled out
        // first, because an empty slot holds 0 and would match.
        return known != 0 && goodKeys_[(known * 0x9E3779B97F4A7C15ULL) >> 54] == known;
    }

    // ---- The header decides the layout.

    void header(const LineText& l) {
        if (l.hasControl()) {
            refuse("não é um arquivo de texto.");
        }
        // Nine zeros and the type 1. After this a refusal names the length, since the file at
        // least begins like an AFD.
        if (l.raw(1, 10) != "0000000001") {
            refuse("a primeira linha não é o cabeçalho de um AFD, que começa com 0000000001.");
        }
        bool known = false;
        for (Layout layout : kLayouts) {
            // Characters are counted, so accents in the company name do not change the length. It
            // must be exact: blanks added at the end of a header are not forgiven, unlike at the
            // end of a record.
            if (l.size() == headerLength(layout)) {
                file_.layout = layout;
                known = true;
            }
        }
        if (!known) {
            refuse("o cabeçalho tem " + std::to_string(l.size()) +
                   " caracteres, e o de um AFD tem 302 (Portaria 671), 232 (Portaria 1510) ou 236 "
                   "(Portaria 595).");
        }
        haveHeader_ = true;
        // The short way opens only now, because a punch's length depends on the layout: 50, 34 or
        // 38.
        plainPunchLength_ = atOnce_ ? shapeOf(file_.layout, '3')->length : 0;
        // Most of a clock's file is punches; a million of them at most, the rest as they come.
        const std::uint64_t punchLine = shapeOf(file_.layout, '3')->length + 1;
        file_.punches.reserve(
            static_cast<std::size_t>(std::min<std::uint64_t>(sizeHint_ / punchLine, 1 << 20)));
        Header& h = file_.header;
        h.employerIdKind = l.at(11);
        h.employerId = l.text(12, 25);
        // Field errors are gathered instead of thrown: the layout is already known, so the records
        // can be read even if a header date cannot.
        std::vector<std::string> wrong;
        auto date = [&](std::string&& phrase, std::optional<Date>& out, Date value) {
            if (phrase.empty()) {
                out = value;
            } else {
                wrong.push_back(std::move(phrase));
            }
        };
        Date first, last;
        if (file_.layout == Layout::Portaria671) {
            h.employerSubId = l.text(26, 39);
            h.companyName = l.text(40, 189);
            h.clockNumber = l.text(190, 206);
            date(readIsoDate(l.raw(207, 216), first), h.firstDate, first);
            date(readIsoDate(l.raw(217, 226), last), h.lastDate, last);
            LocalMinutes at;
            std::string phrase = readIsoDateTime(l.raw(227, 250), at, dates_);
            if (phrase.empty()) {
                h.generatedAt = at;
            } else {
                wrong.push_back(std::move(phrase));
            }
            h.layoutVersion = l.text(251, 253);
            h.makerIdKind = l.at(254);
            h.makerId = l.text(255, 268);
            h.clockModel = l.text(269, 298);
        } else {
            h.employerSubId = l.text(26, 37);
            h.companyName = l.text(38, 187);
            h.clockNumber = l.text(188, 204);
            date(readDdmmyyyy(l.raw(205, 212), first), h.firstDate, first);
            date(readDdmmyyyy(l.raw(213, 220), last), h.lastDate, last);
            LocalMinutes at;
            std::string phrase = readDateAndTime(l.raw(221, 228), l.raw(229, 232), at, dates_);
            if (phrase.empty()) {
                h.generatedAt = at;
            } else {
                wrong.push_back(std::move(phrase));
            }
        }
        const std::size_t length = headerLength(file_.layout);
        if (file_.layout != Layout::Portaria1510 &&
            !crcMatches(l.before(length - 3), l.raw(length - 3, length), crcFirst_, &crcFirst_)) {
            wrong.insert(wrong.begin(), "CRC não confere");
        }
        for (const std::string& phrase : wrong) {
            fileProblem(lines_, "No cabeçalho, " + phrase + ".");
        }
    }

    // ---- Records between the header and the trailer.

    void record(const LineText& l) {
        // Too short even for an NSR and a type. It is taken to hold a place in the sequence, so
        // that a cut line does not also cause a gap report.
        if (l.size() < 10) {
            sequence(std::nullopt);
            problem("Linha cortada: tem só " + std::to_string(l.size()) +
                    (l.size() == 1 ? " caractere" : " caracteres") + "; fica de fora.");
            return;
        }
        const std::string_view nsrField = l.raw(1, 9);
        const char type = l.at(10);
        // The trailer is known by its number alone and tested before anything else, so neither its
        // type character nor the sequence matters.
        if (nsrField == "999999999") {
            trailer(l);
            return;
        }
        // A repeated header, as when files are joined, stays out of the counts and the sequence.
        if (nsrField == "000000000" && type == '1') {
            problem("Cabeçalho repetido; a linha fica de fora.");
            return;
        }
        const RecordShape* shape = shapeOf(file_.layout, type);
        if (shape != nullptr) {
            // Counted before the line is judged: the trailer counts the records written, and one
            // left out for an error is still one of them.
            ++counts_[static_cast<unsigned char>(type)];
        }
        std::int64_t nsr = 0;
        if (!digitsValue(nsrField, nsr)) {
            sequence(std::nullopt);
            problem("NSR ilegível: " + inQuotes(nsrField) + "; a linha fica de fora.");
            return;
        }
        // The sequence is noted before the other checks, so a line left out below is reported for
        // its own error and not again as a gap.
        sequence(nsr);
        if (l.hasControl()) {
            problem("A linha tem caracteres de controle; fica de fora.");
            return;
        }
        if (shape == nullptr) {
            problem("Tipo de registro desconhecido: " + inQuotes(l.raw(10, 10)) +
                    "; a linha fica de fora.");
            return;
        }
        // Counts lines whose NSR and type could be read; recordsFitting_ counts those that also
        // have a fitting length. refuseRecordsOfAnotherLayout() compares the two.
        ++recordsSeen_;
        if (!lengthFits(l, *shape)) {
            return;
        }
        ++recordsFitting_;
        if (shape->crc &&
            !crcMatches(l.before(shape->length - 3), l.raw(shape->length - 3, shape->length),
                        crcFirst_, &crcFirst_)) {
            problem("CRC não confere; " + leftOut(type) + ".");
            return;
        }
        const bool p671 = file_.layout == Layout::Portaria671;
        switch (type) {
            case '2':
                // The readers named 1510 also serve 595, whose records keep the same positions and
                // add only the check code at the end. The switch needs no default, as a type
                // without a shape has already returned.
                p671 ? employer671(l, nsr) : employer1510(l, nsr);
                break;
            case '3':
                p671 ? punch671(l, nsr, '3') : punch1510(l, nsr);
                break;
            case '4':
                p671 ? clockSet671(l, nsr) : clockSet1510(l, nsr);
                break;
            case '5':
                p671 ? employee671(l, nsr) : employee1510(l, nsr);
                break;
            case '6':
                ++file_.eventsSkipped;
                break;
            case '7':
                // The hash is checked for its form only, 64 hexadecimal digits, and is neither
                // compared nor kept. The moment and the key stand where a type 3 has them, so the
                // same reader takes both.
                if (allHex(l.raw(74, 137))) {
                    punch671(l, nsr, '7');
                } else {
                    problem("Código SHA-256 ilegível; a marcação fica de fora.");
                }
                break;
        }
    }

    bool lengthFits(const LineText& l, const RecordShape& shape) {
        const std::size_t n = l.size();
        // A length of 0 accepts anything. A longer line is fine when only blanks follow the
        // record.
        if (shape.length == 0 || n == shape.length ||
            (n > shape.length && l.blankFrom(shape.length + 1))) {
            return true;
        }
        // 1510 records that end in a name or a place: some clocks drop the trailing blanks.
        if (file_.layout == Layout::Portaria1510 && n < shape.length &&
            ((shape.type == '5' && n >= 35) || (shape.type == '2' && n >= 49))) {
            return true;
        }
        const std::string sizes = "um registro do tipo " + std::string(1, shape.type) + " tem " +
                                  std::to_string(shape.length) + " caracteres, e esta linha tem " +
                                  std::to_string(n);
        for (Layout other : kLayouts) {
            const RecordShape* o = shapeOf(other, shape.type);
            // A 1510 punch has 34 characters, so one of 38 in such a file is recognized as the
            // size of 595 and counted for it. A shape of length 0 never matches, as lines here
            // have at least ten characters.
            if (other != file_.layout && o != nullptr && o->length == n) {
                ++otherLayout_[static_cast<std::size_t>(other)];
                problem("Registro do tipo " + std::string(1, shape.type) + " no tamanho da " +
                        layoutName(other) + " num arquivo da " + layoutName(file_.layout) + ": " +
                        sizes + "; " + leftOut(shape.type) + ".");
                return false;
            }
        }
        problem((n < shape.length ? "Linha cortada: " : "Linha longa demais: ") + sizes + "; " +
                leftOut(shape.type) + ".");
        return false;
    }

    static bool allHex(std::string_view text) {
        return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
                   return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') ||
                          (c >= 'A' && c <= 'F');
               });
    }

    void sequence(std::optional<std::int64_t> nsr) {
        if (!nsr) {
            // An unreadable NSR is taken to hold its place, so the next one is no gap.
            if (lastNsr_) {
                ++*lastNsr_;
            }
            return;
        }
        // The first record sets the start whatever its number, so a file that begins in the middle
        // of a clock's memory reports no gap.
        if (lastNsr_) {
            const std::int64_t last = *lastNsr_;
            const std::int64_t n = *nsr;
            // From 5 to 7 one number is missing, 6; from 5 to 9 they are 6 to 8.
            if (n == last + 2) {
                problem("Falta o NSR " + std::to_string(last + 1) + ": a sequência pula do " +
                        std::to_string(last) + " para o " + std::to_string(n) + ".");
            } else if (n > last + 2) {
                problem("Faltam os NSR " + std::to_string(last + 1) + " a " +
                        std::to_string(n - 1) + ": a sequência pula do " + std::to_string(last) +
                        " para o " + std::to_string(n) + ".");
            } else if (n == last) {
                problem("NSR " + std::to_string(n) + " repetido.");
            } else if (n < last) {
                problem("NSR " + std::to_string(n) + " fora de ordem: vem depois do " +
                        std::to_string(last) + ".");
            }
        }
        // The new number is kept even when it went backwards. After 10, 4, 5 only the 4 is
        // reported, because 5 follows from it; after 10, 4, 11 the numbers 5 to 10 are reported
        // missing as well.
        lastNsr_ = nsr;
    }

    void trailer(const LineText& l) {
        // Noted before the trailer is checked: even an unreadable one counts as present, so
        // finish() does not call the file cut. Clearing the punch length sends later punches to
        // the count of lines after the trailer.
        trailerLine_ = lines_;
        plainPunchLength_ = 0;
        std::string types;
        std::size_t length = 0;
        const std::size_t n = l.size();
        // As with records, blanks past the exact length are accepted.
        auto fits = [&](std::size_t len) { return n == len || (n > len && l.blankFrom(len + 1)); };
        if (file_.layout == Layout::Portaria671) {
            types = "234567";
            // Nine digits of NSR, nine for each type and one closing character: six types make 9 +
            // 54 + 1 = 64, five make 55 and four make 46. Outside 671 the line's own length
            // decides whether a count for type 6 is there.
            length = 64;
        } else if (fits(55)) {
            types = "23456";
            length = 55;
        } else {
            types = "2345";
            length = file_.layout == Layout::Portaria595 ? 55 : 46;
            if (fits(46)) {
                length = 46;
            }
        }
        if (!fits(length)) {
            fileProblem(lines_, "Trailer com " + std::to_string(n) +
                                    " caracteres, e o desta Portaria tem " +
                                    std::to_string(length) +
                                    "; as contagens de registros não foram conferidas.");
            return;
        }
        for (std::size_t i = 0; i < types.size(); ++i) {
            std::int64_t written = 0;
            // The counts start at position 10 and take nine each: the second is at 19 to 27. One
            // that cannot be read ends the comparison, though differences already found stay
            // listed.
            if (!digitsValue(l.raw(10 + 9 * i, 18 + 9 * i), written)) {
                fileProblem(lines_,
                            "Trailer ilegível; as contagens de registros não foram conferidas.");
                return;
            }
            const std::int64_t found = counts_[static_cast<unsigned char>(types[i])];
            if (written != found) {
                fileProblem(lines_, "O trailer conta " + std::to_string(written) +
                                        (written == 1 ? " registro" : " registros") + " do tipo " +
                                        types[i] + ", e o arquivo tem " + std::to_string(found) +
                                        ".");
            }
        }
    }

    // ---- Fields of each record. Each reports what it cannot read and keeps the rest.

    bool stamp(std::string phrase, char type) {
        // An empty phrase is success. The record readers chain these checks with &&, so a line
        // stops at its first error and is reported once.
        if (phrase.empty()) {
            return true;
        }
        problem(capitalized(std::move(phrase)) + "; " + leftOut(type) + ".");
        return false;
    }

    // The employee of a record, from its CPF (671) or PIS (1510, 595) field.
    // `out` is left on the field's digits or on a copy kept until the next call.
    bool key(std::string_view field, char type, std::string_view& out) {
        const bool p671 = file_.layout == Layout::Portaria671;
        std::string_view digits;
        const std::uint64_t known = commonForm(field, p671, digits);
        std::uint64_t* slot =
            known == 0 ? nullptr : &goodKeys_[(known * 0x9E3779B97F4A7C15ULL) >> 54];
        if (slot != nullptr && *slot == known) {
            out = digits;
            return true;
        }
        const std::optional<FieldKey> k = p671 ? keyFrom671Field(field) : keyFrom1510Field(field);
        // In 1510 and 595 a first character other than '0' marks a number read as a CPF, while a
        // field that cannot be read at all is called a PIS.
        const char* label = p671 || (k && field[0] != '0') ? "CPF" : "PIS";
        if (!k) {
            problem(std::string(label) + " ilegível: " + inQuotes(field) + "; " + leftOut(type) +
                    ".");
            return false;
        }
        if (!k->checkDigitsValid) {
            // Once per number: a number typed wrong into the clock is on every punch of its own.
            BadKey& bad = badKeys_[k->digits];
            if (bad.count++ == 0) {
                bad.line = lines_;
                bad.label = label;
            }
            bad.punches += type == '3' || type == '7';
            return false;
        }
        // `k` ends with this call, so its digits need a place that lasts longer.
        keyCopy_ = k->digits;
        out = keyCopy_;
        if (slot != nullptr) {
            *slot = known;
        }
        return true;
    }

    // The fields that carry 11 digits as they are ("ddddddddddd " and "0ddddddddddd" in 671,
    // "0" or "9" and 11 digits in 1510): a number for the field's digits and form, 0 for any
    // other field. A number whose check digits were found good is not worked out again.
    [[gnu::always_inline]] static std::uint64_t commonForm(std::string_view field, bool p671,
                                                           std::string_view& digits) {
        if (field.size() != 12) {
            return 0;
        }
        std::uint64_t form = 1;
        if (p671 && field[11] == ' ') {
            digits = field.substr(0, 11);
        } else if (field[0] == '0' || (!p671 && field[0] == '9')) {
            digits = field.substr(1);
            // The same 11 digits after a '0' and after a '9' are different kinds of number with
            // different check digits, so the form keeps them apart. Both 671 forms hold the same
            // kind and share form 1.
            form = field[0] == '9' ? 2 : 1;
        } else {
            return 0;
        }
        std::uint32_t first8 = 0;
        const int d8 = digit(digits[8]);
        const int d9 = digit(digits[9]);
        const int d10 = digit(digits[10]);
        if (!eightDigits(digits.data(), first8) || d8 < 0 || d9 < 0 || d10 < 0) {
            return 0;
        }
        const std::uint64_t number =
            std::uint64_t{first8} * 1000 + unsigned(d8 * 100 + d9 * 10 + d10);
        // The form fills the two lowest bits and is never 0, which leaves 0 free for "not this
        // form". "012345678901" in 1510 gives 12345678 * 1000 + 901 = 12345678901, and times 4
        // plus 1 that is 49382715605.
        return number * 4 + form;
    }

    void reportBadKeys() {
        for (const auto& [digits, bad] : badKeys_) {
            std::string what = bad.count == 1
                                   ? "o registro fica de fora."
                                   : std::to_string(bad.count) +
                                         " registros ficam de fora, o primeiro nesta linha.";
            // When every record with this number was a punch, the wording speaks of punches; one
            // employee record among them brings back the general word.
            if (bad.punches == bad.count) {
                what = bad.count == 1 ? "a marcação fica de fora."
                                      : std::to_string(bad.count) +
                                            " marcações ficam de fora, a primeira nesta linha.";
            }
            // A number of one repeated digit gets its own wording, since its check digits are not
            // what an operator should look for.
            const bool oneDigit = digits.find_first_not_of(digits[0]) == std::string::npos;
            const std::string why = oneDigit ? " inválido, com todos os dígitos iguais: "
                                             : " com dígitos verificadores errados: ";
            if (file_.problems.size() < listedLimit()) {
                file_.problems.push_back({bad.line, bad.label + " " + digits + why + what});
            } else {
                ++file_.problemsNotListed;
            }
        }
    }

    void punch671(const LineText& l, std::int64_t nsr, char type) {
        LocalMinutes when;
        std::string_view k;
        // The moment goes first, so a punch with both fields wrong is reported for its time only
        // and does not count toward a bad key.
        if (stamp(readIsoDateTime(l.raw(11, 34), when, dates_), type) &&
            key(l.raw(35, 46), type, k)) {
            file_.punches.push_back(Punch{nsr, lines_, std::string(k), when, type});
        }
    }

    void punch1510(const LineText& l, std::int64_t nsr) {
        LocalMinutes when;
        std::string_view k;
        if (stamp(readDateAndTime(l.raw(11, 18), l.raw(19, 22), when, dates_), '3') &&
            key(l.raw(23, 34), '3', k)) {
            file_.punches.push_back(Punch{nsr, lines_, std::string(k), when, '3'});
        }
    }

    void employer671(const LineText& l, std::int64_t nsr) {
        // The record is filled before its date is read, because the date is written straight into
        // it; if that fails it is dropped. The remaining fields are taken as they are, without a
        // check.
        EmployerRecord e{nsr,
                         lines_,
                         {},
                         l.at(49),
                         l.text(50, 63),
                         l.text(64, 77),
                         l.text(78, 227),
                         l.text(228, 327)};
        if (stamp(readIsoDateTime(l.raw(11, 34), e.when, dates_), '2')) {
            file_.employers.push_back(std::move(e));
        }
    }

    void employer1510(const LineText& l, std::int64_t nsr) {
        EmployerRecord e{nsr,
                         lines_,
                         {},
                         l.at(23),
                         l.text(24, 37),
                         l.text(38, 49),
                         l.text(50, 199),
                         l.text(200, 299)};
        if (stamp(readDateAndTime(l.raw(11, 18), l.raw(19, 22), e.when, dates_), '2')) {
            file_.employers.push_back(std::move(e));
        }
    }

    void clockSet671(const LineText& l, std::int64_t nsr) {
        ClockSet c{nsr, lines_, {}, {}};
        // Both moments must read. When the first fails the second is not tried, so the line yields
        // a single problem.
        if (stamp(readIsoDateTime(l.raw(11, 34), c.before, dates_), '4') &&
            stamp(readIsoDateTime(l.raw(35, 58), c.after, dates_), '4')) {
            file_.clockSets.push_back(c);
        }
    }

    void clockSet1510(const LineText& l, std::int64_t nsr) {
        ClockSet c{nsr, lines_, {}, {}};
        if (stamp(readDateAndTime(l.raw(11, 18), l.raw(19, 22), c.before, dates_), '4') &&
            stamp(readDateAndTime(l.raw(23, 30), l.raw(31, 34), c.after, dates_), '4')) {
            file_.clockSets.push_back(c);
        }
    }

    bool operation(char op) {
        if (op == 'I' || op == 'A' || op == 'E') {
            return true;
        }
        problem("Operação desconhecida no registro de empregado: " +
                inQuotes(std::string_view(&op, op == '\0' ? 0 : 1)) + "; o registro fica de fora.");
        return false;
    }

    void employee671(const LineText& l, std::int64_t nsr) {
        EmployeeRecord e{nsr, lines_, {}, l.at(35), {}, l.text(48, 99)};
        std::string_view k;
        // An unknown operation stops before the key, so it is not counted among the records of a
        // wrong number.
        if (stamp(readIsoDateTime(l.raw(11, 34), e.when, dates_), '5') && operation(e.operation) &&
            key(l.raw(36, 47), '5', k)) {
            e.key = std::string(k);
            file_.employees.push_back(std::move(e));
        }
    }

    void employee1510(const LineText& l, std::int64_t nsr) {
        EmployeeRecord e{nsr, lines_, {}, l.at(23), {}, l.text(36, 87)};
        std::string_view k;
        if (stamp(readDateAndTime(l.raw(11, 18), l.raw(19, 22), e.when, dates_), '5') &&
            operation(e.operation) && key(l.raw(24, 35), '5', k)) {
            e.key = std::string(k);
            file_.employees.push_back(std::move(e));
        }
    }

    // A file whose every record has the length of another layout's: a header of one layout
    // over another's records, which no line-by-line report would make plain.
    void refuseRecordsOfAnotherLayout() {
        // One record of a fitting length is enough to trust the header and leave the rest to the
        // line reports. Otherwise it takes just one record with another layout's length to refuse;
        // the others may have any wrong length.
        if (recordsSeen_ == 0 || recordsFitting_ != 0) {
            return;
        }
        // The layout with the most matches is named; on a tie it is the first in kLayouts.
        const auto most = std::max_element(otherLayout_.begin(), otherLayout_.end());
        if (*most == 0) {
            return;
        }
        const Layout other = kLayouts[static_cast<std::size_t>(most - otherLayout_.begin())];
        refuse("o cabeçalho é da " + layoutName(file_.layout) + ", e os registros têm o tamanho " +
               "dos da " + layoutName(other) + ".");
    }

    // What is known of a number with wrong check digits: the line and label of its first record,
    // how many records had it, and how many of those were punches.
    struct BadKey {
        std::int64_t line = 0;
        std::int64_t count = 0;
        std::int64_t punches = 0;
        std::string label;
    };

    const ReadOptions& options_;
    std::uint64_t sizeHint_;
    bool atOnce_;
    AfdFile file_;
    std::string pending_;
    std::vector<std::uint32_t> offsets_;
    std::int64_t lines_ = 0;
    bool haveHeader_ = false;
    std::size_t fileProblems_ = 0;  // listed whatever the limit
    std::optional<std::int64_t> lastNsr_;
    std::optional<std::int64_t> trailerLine_;
    std::size_t plainPunchLength_ = 0;  // a punch's length between the header and the trailer
    std::int64_t afterTrailerFirst_ = 0;
    std::int64_t afterTrailerLast_ = 0;
    // Indexed by the type character itself, converted to unsigned so that it cannot be negative.
    std::array<std::int64_t, 256> counts_{};
    std::int64_t recordsSeen_ = 0;
    std::int64_t recordsFitting_ = 0;
    std::array<std::int64_t, 3> otherLayout_{};
    // Sorted by digits, so the problems of one file come in the same order on every run.
    std::map<std::string, BadKey> badKeys_;
    std::array<std::uint64_t, 1024> goodKeys_{};
    DateMemo dates_;
    std::string keyCopy_;
    CrcVariant crcFirst_ = CrcVariant::Modbus;
};

void reportProgress(const ReadOptions& options, std::uint64_t done, std::uint64_t total) {
    // Without a callback nothing is reported and reading cannot be cancelled. A callback that
    // returns false ends it by exception, and no partial result is given.
    if (options.progress && !options.progress(done, total)) {
        throw AfdCancelled();
    }
}

// Closes the descriptor on every way out, exceptions included. It must not be copied, since each
// copy would close the same number.
struct FileDescriptor {
    int fd = -1;
    ~FileDescriptor() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

}  // namespace

std::string layoutName(Layout layout) {
    switch (layout) {
        case Layout::Portaria671:
            return "Portaria 671";
        case Layout::Portaria1510:
            return "Portaria 1510";
        case Layout::Portaria595:
            return "Portaria 595";
    }
    return {};
}

namespace {

AfdFile readAfdInMemory(std::string_view bytes, const ReadOptions& options, bool atOnce) {
    // Tested before the parser reserves any room from the size.
    if (bytes.size() > options.maxFileBytes) {
        refuseTooLarge(bytes.size(), options.maxFileBytes);
    }
    Parser parser(options, bytes.size(), atOnce);
    std::uint64_t done = 0;
    // The last piece is left out of the reports in the loop, so the full size is reported only
    // once finish() has accepted the file. Empty input skips the loop and is refused by finish().
    while (done < bytes.size()) {
        const std::string_view piece = bytes.substr(done, kPiece);
        parser.feed(piece);
        done += piece.size();
        if (done < bytes.size()) {
            reportProgress(options, done, bytes.size());
        }
    }
    AfdFile file = parser.finish();
    reportProgress(options, bytes.size(), bytes.size());
    return file;
}

}  // namespace

AfdFile readAfd(std::string_view bytes, const ReadOptions& options) {
    return readAfdInMemory(bytes, options, true);
}

AfdFile testing::readAfdLineByLine(std::string_view bytes, const ReadOptions& options) {
    // The same reading with the short way off, so that the two can be compared on the same bytes.
    return readAfdInMemory(bytes, options, false);
}

AfdFile readAfdFile(const std::filesystem::path& path, const ReadOptions& options) {
    // O_NONBLOCK keeps the open from waiting on a pipe that nobody writes to; the test for a
    // regular file then turns it away. O_NOCTTY keeps a terminal given by mistake from becoming
    // the process's own, and O_CLOEXEC keeps the descriptor out of programs started meanwhile.
    FileDescriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)};
    if (file.fd < 0) {
        throw AfdRefused(base::systemError("Não foi possível abrir o arquivo", path, errno));
    }
    struct stat info {};
    // Asked of the open descriptor and not of the path, so the size and kind belong to the file
    // that will be read even if the name is replaced meanwhile.
    if (::fstat(file.fd, &info) != 0) {
        throw AfdRefused(base::systemError("Não foi possível ler o arquivo", path, errno));
    }
    if (!S_ISREG(info.st_mode)) {
        throw AfdRefused("O arquivo " + path.string() + " não é um arquivo comum: não é um AFD.");
    }
    const auto total = static_cast<std::uint64_t>(info.st_size);
    if (total > options.maxFileBytes) {
        refuseTooLarge(total, options.maxFileBytes);
    }
    Parser parser(options, total);
    std::vector<char> buffer(kPiece);
    std::uint64_t done = 0;
    for (;;) {
        const ssize_t n = ::read(file.fd, buffer.data(), buffer.size());
        if (n < 0) {
            // A signal may interrupt the read before any byte arrives, which is no error; it is
            // simply asked again.
            if (errno == EINTR) {
                continue;
            }
            throw AfdRefused(base::systemError("Não foi possível ler o arquivo", path, errno));
        }
        if (n == 0) {
            break;
        }
        done += static_cast<std::uint64_t>(n);
        if (done > options.maxFileBytes) {
            refuseTooLarge(done, options.maxFileBytes);  // it grew while being read
        }
        // The buffer can be reused at once: the parser copies an unfinished line into pending_,
        // and records own their texts.
        parser.feed(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
        // A file that grew gives more than the size first seen, so the larger of the two is passed
        // as the total and progress does not go past it.
        reportProgress(options, done, std::max(done, total));
    }
    AfdFile result = parser.finish();
    reportProgress(options, done, std::max(done, total));
    return result;
}

}  // namespace timeclock
