#include "timeclock/Crc16.h"

#include <array>
#include <optional>

namespace timeclock {

namespace {

// Both variants are reflected, so one byte at a time is crc = (crc >> 8) ^ table[(crc ^ b) &
// 0xFF]; sixteen tables take up to sixteen bytes a step (slicing by sixteen), table k being a
// byte followed by k zero bytes. A record's check code covers 34 to 327 bytes.
constexpr std::size_t kSlices = 16;
using Tables = std::array<std::array<std::uint16_t, 256>, kSlices>;

constexpr Tables makeTables(std::uint16_t reflectedPolynomial) {
    Tables t{};
    for (unsigned i = 0; i < 256; ++i) {
        std::uint16_t crc = static_cast<std::uint16_t>(i);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ reflectedPolynomial)
                            : static_cast<std::uint16_t>(crc >> 1);
        }
        t[0][i] = crc;
    }
    for (unsigned i = 0; i < 256; ++i) {
        for (std::size_t k = 1; k < kSlices; ++k) {
            const std::uint16_t prev = t[k - 1][i];
            t[k][i] = static_cast<std::uint16_t>((prev >> 8) ^ t[0][prev & 0xFF]);
        }
    }
    return t;
}

constexpr Tables kKermit = makeTables(0x8408);
constexpr Tables kModbus = makeTables(0xA001);

std::uint16_t crc16(const Tables& t, std::uint16_t crc, std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t n = bytes.size();
    if (n % 2 == 1) {
        crc = static_cast<std::uint16_t>((crc >> 8) ^ t[0][(crc ^ *p) & 0xFF]);
        ++p;
        --n;
    }
    // What is left beyond whole sixteens (2 to 14 bytes) in one step of its own, so a record
    // takes as few steps as its length allows: each step waits for the one before.
    if (const std::size_t k = n % kSlices; k >= 2) {
        unsigned v = t[k - 1][(crc ^ p[0]) & 0xFF] ^ t[k - 2][((crc >> 8) ^ p[1]) & 0xFF];
        for (std::size_t i = 2; i < k; ++i) {
            v ^= t[k - 1 - i][p[i]];
        }
        crc = static_cast<std::uint16_t>(v);
        p += k;
        n -= k;
    }
    while (n >= kSlices) {
        const unsigned lo = (crc ^ p[0]) & 0xFF;
        const unsigned hi = ((crc >> 8) ^ p[1]) & 0xFF;
        crc = static_cast<std::uint16_t>(t[15][lo] ^ t[14][hi] ^ t[13][p[2]] ^ t[12][p[3]] ^
                                         t[11][p[4]] ^ t[10][p[5]] ^ t[9][p[6]] ^ t[8][p[7]] ^
                                         t[7][p[8]] ^ t[6][p[9]] ^ t[5][p[10]] ^ t[4][p[11]] ^
                                         t[3][p[12]] ^ t[2][p[13]] ^ t[1][p[14]] ^ t[0][p[15]]);
        p += kSlices;
        n -= kSlices;
    }
    return crc;
}

// Each character's value as a hexadecimal digit, 0xFF for any other.
constexpr std::array<std::uint8_t, 256> kHexValue = [] {
    std::array<std::uint8_t, 256> v{};
    v.fill(0xFF);
    for (int c = 0; c < 10; ++c) {
        v[static_cast<std::size_t>('0' + c)] = static_cast<std::uint8_t>(c);
    }
    for (int c = 0; c < 6; ++c) {
        v[static_cast<std::size_t>('a' + c)] = static_cast<std::uint8_t>(10 + c);
        v[static_cast<std::size_t>('A' + c)] = static_cast<std::uint8_t>(10 + c);
    }
    return v;
}();

std::optional<std::uint16_t> parseHex4(std::string_view hex) {
    if (hex.size() != 4) {
        return std::nullopt;
    }
    unsigned value = 0;
    unsigned wrong = 0;
    for (char c : hex) {
        const unsigned d = kHexValue[static_cast<unsigned char>(c)];
        wrong |= d & 0xF0;
        value = value * 16 + (d & 0x0F);
    }
    if (wrong != 0) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

std::uint16_t crcOf(CrcVariant variant, std::string_view bytes) {
    return variant == CrcVariant::Kermit ? crc16Kermit(bytes) : crc16Modbus(bytes);
}

}  // namespace

std::uint16_t crc16Kermit(std::string_view bytes) {
    return crc16(kKermit, 0x0000, bytes);
}

std::uint16_t crc16Modbus(std::string_view bytes) {
    return crc16(kModbus, 0xFFFF, bytes);
}

bool crcMatches(std::string_view bytes, std::string_view hex, CrcVariant tryFirst,
                CrcVariant* matched) {
    const std::optional<std::uint16_t> written = parseHex4(hex);
    if (!written) {
        return false;
    }
    const CrcVariant other =
        tryFirst == CrcVariant::Kermit ? CrcVariant::Modbus : CrcVariant::Kermit;
    for (CrcVariant variant : {tryFirst, other}) {
        if (crcOf(variant, bytes) == *written) {
            if (matched != nullptr) {
                *matched = variant;
            }
            return true;
        }
    }
    return false;
}

}  // namespace timeclock
