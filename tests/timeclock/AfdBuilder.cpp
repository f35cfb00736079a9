/*
 * Builds the text of a time clock file in memory, one Line per record, for tests to spoil and then
 * render. The constructor lays down the header; each typed record starts in record(), which sizes
 * a blank line for the layout and stamps the next NSR and the type on it, and put() fills the
 * rest. Nothing is encoded or given its check code until Line::bytes(), so flags and fields may
 * change up to then. trailer() counts the lines present when it is called, so it comes after the
 * records it covers.
 */
#include "AfdBuilder.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "base/Utf8.h"

namespace afdtest {

namespace {

// Works the CRC low bit first: the register shifts right, so the polynomial is given with its bits
// reversed, and it is applied whenever the bit shifted out was 1.
std::uint16_t reflectedBitwise(std::uint16_t crc, std::uint16_t polynomial,
                               std::string_view bytes) {
    for (char c : bytes) {
        // Without the cast a byte such as 0xE3 is negative where char is signed, and its sign bits
        // would flip the register's high byte too.
        crc ^= static_cast<unsigned char>(c);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ polynomial)
                            : static_cast<std::uint16_t>(crc >> 1);
        }
    }
    return crc;
}

// One character is one byte in Latin-1 and one to three in UTF-8. For ã (U+00E3) that is E3, or C3
// A3: 0xC0 | 3, then 0x80 | 0x23.
std::string encode(const std::u32string& chars, Encoding encoding) {
    std::string out;
    for (char32_t c : chars) {
        if (encoding == Encoding::Latin1) {
            if (c > 0xFF) {
                throw std::invalid_argument("not ISO 8859-1");
            }
            out += static_cast<char>(c);
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::u32string decode(std::string_view utf8) {
    std::u32string chars;
    while (!utf8.empty()) {
        char32_t c = 0;
        const std::size_t n = base::decodeUtf8(utf8, c);
        // A length of zero means no character could be decoded. Throwing also keeps the loop from
        // standing still on the same bytes.
        if (n == 0) {
            throw std::invalid_argument("not UTF-8");
        }
        chars += c;
        utf8.remove_prefix(n);
    }
    return chars;
}

// Fills with zeros on the left: 23 at width 9 gives 000000023. The min stops the unsigned
// subtraction from wrapping when the number is wider than the field; such a number comes back
// whole, and put() then refuses it.
std::string pad(std::int64_t value, int width) {
    std::string text = std::to_string(value);
    return std::string(static_cast<std::size_t>(width) - std::min<std::size_t>(text.size(), width),
                       '0') +
           text;
}

// The PIS check digit by weights modulo 11. For 1702388183 the sum is 176, a multiple of 11, so v
// is 11 and the digit 0; for 5299822472 it is 291, remainder 5, digit 6. Expects ten ASCII digits.
int pisDigit(std::string_view firstTen) {
    static constexpr int kWeights[10] = {3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    int sum = 0;
    for (int i = 0; i < 10; ++i) {
        sum += (firstTen[static_cast<std::size_t>(i)] - '0') * kWeights[i];
    }
    const int v = 11 - sum % 11;
    return v >= 10 ? 0 : v;
}

}  // namespace

// The two variants differ in the starting register as well as the polynomial. Over "123456789"
// this one gives 2189 and the MODBUS one 4B37.
std::uint16_t kermitBitwise(std::string_view bytes) {
    return reflectedBitwise(0, 0x8408, bytes);
}
std::uint16_t modbusBitwise(std::string_view bytes) {
    return reflectedBitwise(0xFFFF, 0xA001, bytes);
}

std::string nsr9(std::int64_t nsr) {
    return pad(nsr, 9);
}

// Length is measured in characters, so an accented name takes as many positions as it has letters.
// The check comes before any write, so a refused text leaves the line as it was. The whole field
// is overwritten, so a second put() on the same positions leaves nothing of the first.
Line& Line::put(std::size_t from, std::size_t to, std::string_view text) {
    const std::u32string value = decode(text);
    if (from < 1 || to > chars.size() || value.size() > to - from + 1) {
        throw std::invalid_argument("field does not fit: " + std::string(text));
    }
    for (std::size_t i = from; i <= to; ++i) {
        chars[i - 1] = i - from < value.size() ? value[i - from] : U' ';
    }
    return *this;
}

// The order matters: the check code is worked out over the full record, then the line is cut, then
// extra is appended. A cut or lengthened line therefore still carries the code of the whole
// record, or part of it. Raw bytes bypass all of this, extra included.
std::string Line::bytes() const {
    if (raw) {
        return *raw;
    }
    std::u32string c = chars;
    if (withCrc) {
        // The code covers encoded bytes, not characters, so the same name gives another code in
        // Latin-1 than in UTF-8.
        const std::string covered = encode(c.substr(0, c.size() - 4), encoding);
        std::uint16_t value = crc == Crc::Kermit ? kermitBitwise(covered) : modbusBitwise(covered);
        // The cast wraps FFFF plus one to 0000, so a spoiled code still has four digits.
        value = static_cast<std::uint16_t>(value + (badCrc ? 1 : 0));
        char hex[5];
        std::snprintf(hex, sizeof hex, lowerCaseHex ? "%04x" : "%04X", value);
        for (std::size_t i = 0; i < 4; ++i) {
            c[c.size() - 4 + i] = static_cast<char32_t>(hex[i]);
        }
    }
    if (cutTo) {
        c.resize(*cutTo);
    }
    return encode(c, encoding) + extra;
}

std::string cpfField(std::string_view cpf) {
    return std::string(cpf) + " ";
}
std::string cpfFieldZero(std::string_view cpf) {
    return "0" + std::string(cpf);
}
std::string pisField(std::string_view pis) {
    return "0" + std::string(pis);
}
std::string cpfIn1510Field(std::string_view cpf) {
    return "9" + std::string(cpf);
}
// The CPF's eleventh digit is lost and replaced: 52998224725 becomes 852998224726, since the PIS
// digit over 5299822472 is 6.
std::string cpfIn1510EightField(std::string_view cpf) {
    const std::string firstTen(cpf.substr(0, 10));
    return "8" + firstTen + std::to_string(pisDigit(firstTen));
}

AfdBuilder::AfdBuilder(timeclock::Layout layout, Crc crc) : layout_(layout), crc_(crc) {
    using timeclock::Layout;
    Line h;
    h.crc = crc;
    if (is671()) {
        // The fields below end at 298; the last four positions stay blank until bytes() writes the
        // check code there.
        h.chars.assign(302, U' ');
        h.withCrc = true;
        h.put(1, 10, "0000000001")
            .put(11, 11, "1")
            .put(12, 25, "12345678000195")
            .put(26, 39, "")
            .put(40, 189, "Padaria Pão de Açúcar Ltda")
            .put(190, 206, "00004000070001234")
            .put(207, 216, "2021-03-01")
            .put(217, 226, "2021-03-31")
            .put(227, 250, "2021-04-01T08:30:00-0300")
            .put(251, 253, "003")
            .put(254, 254, "1")
            .put(255, 268, "11222333000181")
            .put(269, 298, "Modelo Ponto 1");
    } else {
        // Both layouts share the fields up to 232; the four extra positions of 595 are its check
        // code.
        h.chars.assign(layout == Layout::Portaria595 ? 236 : 232, U' ');
        h.withCrc = layout == Layout::Portaria595;
        h.put(1, 10, "0000000001")
            .put(11, 11, "1")
            .put(12, 25, "12345678000195")
            .put(26, 37, "123456789012")
            .put(38, 187, "Padaria Pão de Açúcar Ltda")
            .put(188, 204, "00004000070001234")
            .put(205, 212, "01032021")
            .put(213, 220, "31032021")
            .put(221, 228, "01042021")
            .put(229, 232, "0830");
    }
    lines_.push_back(std::move(h));
}

// Existence is not checked, so tests can write 29 February 2021 or 24:00. 1 March 2021 at 08:00
// gives 2021-03-01T08:00:00-0300 or 010320210800.
std::string AfdBuilder::dateTime(Stamp s) const {
    char text[32];
    if (is671()) {
        std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:00-0300", s.year, s.month, s.day,
                      s.hour, s.minute);
    } else {
        std::snprintf(text, sizeof text, "%02d%02d%04d%02d%02d", s.day, s.month, s.year, s.hour,
                      s.minute);
    }
    return text;
}

// Uses up one NSR per call. The reference points into lines_, so adding another line may
// invalidate it: set a line's flags before the next record. In 671 length1510 is ignored, which is
// why callers pass 0.
Line& AfdBuilder::record(char type, std::size_t length1510) {
    // Indexed by the type digit, check code included: a punch has 46 positions of fields and 4 of
    // code, 50 in all.
    static constexpr std::array<std::size_t, 8> k671 = {0, 0, 331, 50, 73, 118, 36, 137};
    Line line;
    line.crc = crc_;
    if (is671()) {
        line.chars.assign(k671[static_cast<std::size_t>(type - '0')], U' ');
        // Types 6 and 7 have no four-digit code in 671; their fields run to the end of the line.
        line.withCrc = type >= '2' && type <= '5';
    } else if (layout_ == timeclock::Layout::Portaria595) {
        line.chars.assign(length1510 + 4, U' ');
        line.withCrc = true;
    } else {
        line.chars.assign(length1510, U' ');
    }
    line.put(1, 9, nsr9(nextNsr_++)).put(10, 10, std::string(1, type));
    lines_.push_back(std::move(line));
    return lines_.back();
}

Line& AfdBuilder::employer(std::string_view name, std::string_view place) {
    const Stamp when{2021, 3, 1, 7, 0};
    if (is671()) {
        return record('2', 0)
            .put(11, 34, dateTime(when))
            .put(35, 48, "52998224725")
            .put(49, 49, "1")
            .put(50, 63, "12345678000195")
            .put(64, 77, "")
            .put(78, 227, name)
            .put(228, 327, place);
    }
    const std::string dt = dateTime(when);
    return record('2', 299)
        .put(11, 22, dt)
        .put(23, 23, "1")
        .put(24, 37, "12345678000195")
        .put(38, 49, "123456789012")
        .put(50, 199, name)
        .put(200, 299, place);
}

Line& AfdBuilder::employee(char operation, std::string_view keyField, std::string_view name,
                           Encoding encoding) {
    const Stamp when{2021, 3, 1, 7, 5};
    Line* line = nullptr;
    if (is671()) {
        line = &record('5', 0)
                    .put(11, 34, dateTime(when))
                    .put(35, 35, std::string(1, operation))
                    .put(36, 47, keyField)
                    .put(48, 99, name)
                    .put(104, 114, "52998224725");
    } else {
        line = &record('5', 87)
                    .put(11, 22, dateTime(when))
                    .put(23, 23, std::string(1, operation))
                    .put(24, 35, keyField)
                    .put(36, 87, name);
    }
    // Can be set after the fields because put() stores characters, not bytes.
    line->encoding = encoding;
    return *line;
}

Line& AfdBuilder::punch(Stamp when, std::string_view keyField) {
    if (is671()) {
        return record('3', 0).put(11, 34, dateTime(when)).put(35, 46, keyField);
    }
    return record('3', 34).put(11, 22, dateTime(when)).put(23, 34, keyField);
}

// Works for 671 only: in the other layouts record() makes a line too short for its own NSR, and
// put() throws.
Line& AfdBuilder::punch7(Stamp when, std::string_view cpfField) {
    const std::string dt = dateTime(when);
    return record('7', 0)
        .put(11, 34, dt)
        .put(35, 46, cpfField)
        .put(47, 70, dt)
        .put(71, 72, "01")
        .put(73, 73, "0")
        .put(74, 137, std::string(32, 'a') + std::string(32, 'F'));
}

Line& AfdBuilder::clockSet(Stamp before, Stamp after) {
    if (is671()) {
        return record('4', 0)
            .put(11, 34, dateTime(before))
            .put(35, 58, dateTime(after))
            .put(59, 69, "52998224725");
    }
    return record('4', 34).put(11, 22, dateTime(before)).put(23, 34, dateTime(after));
}

Line& AfdBuilder::event(std::string_view code) {
    const Stamp when{2021, 3, 2, 6, 0};
    if (is671()) {
        return record('6', 0).put(11, 34, dateTime(when)).put(35, 36, code);
    }
    return record('6', 24).put(11, 22, dateTime(when)).put(23, 24, code);
}

// Takes no NSR and has no check code. Counts come from the rendered bytes, so raw and cut lines
// count by their tenth byte, whatever else is wrong with them.
Line& AfdBuilder::trailer() {
    std::array<std::int64_t, 10> counts{};
    // Starts at 1 to leave out the header.
    for (std::size_t i = 1; i < lines_.size(); ++i) {
        const std::string b = lines_[i].bytes();
        if (b.size() >= 10 && b[9] >= '0' && b[9] <= '9' && b.substr(0, 9) != "999999999") {
            ++counts[static_cast<std::size_t>(b[9] - '0')];
        }
    }
    const std::string types = is671()                                     ? "234567"
                              : layout_ == timeclock::Layout::Portaria595 ? "23456"
                                                                          : "2345";
    Line line;
    // Nine positions of nines, nine per count and a closing 9: 64 characters for 671, 55 for 595,
    // 46 for 1510.
    line.chars.assign(10 + 9 * types.size(), U' ');
    line.put(1, 9, "999999999");
    for (std::size_t i = 0; i < types.size(); ++i) {
        line.put(10 + 9 * i, 18 + 9 * i, pad(counts[static_cast<std::size_t>(types[i] - '0')], 9));
    }
    line.put(line.chars.size(), line.chars.size(), "9");
    lines_.push_back(std::move(line));
    return lines_.back();
}

Line& AfdBuilder::signature(bool padded) {
    Line line;
    line.chars.assign(padded ? 100 : 33, U' ');
    line.put(1, 33, "ASSINATURA_DIGITAL_EM_ARQUIVO_P7S");
    lines_.push_back(std::move(line));
    return lines_.back();
}

// The NSR counter does not move; a test that writes an NSR here by hand sets the next one itself.
Line& AfdBuilder::raw(std::string bytes) {
    Line line;
    line.raw = std::move(bytes);
    lines_.push_back(std::move(line));
    return lines_.back();
}

std::string AfdBuilder::bytes(std::string_view lineEnd) const {
    std::string out;
    for (const Line& line : lines_) {
        out += line.bytes();
        out += lineEnd;
    }
    return out;
}

std::filesystem::path AfdBuilder::write(const std::filesystem::path& path,
                                        std::string_view lineEnd) const {
    // Binary mode keeps the line ends as given, on Windows too.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const std::string b = bytes(lineEnd);
    out.write(b.data(), static_cast<std::streamsize>(b.size()));
    // Flushing here brings out a write error that the stream's destructor would swallow.
    if (!out.flush()) {
        throw std::runtime_error("cannot write " + path.string());
    }
    return path;
}

}  // namespace afdtest
