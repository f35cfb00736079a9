#include "timeclock/Crc16.h"

#include <array>
#include <optional>

namespace timeclock {

namespace {

// Both variants are reflected, so one byte at a time is crc = (crc >> 8) ^ table[(crc ^ b) &
// 0xFF]; four tables take four bytes a step (slicing by four).
using Tables = std::array<std::array<std::uint16_t, 256>, 4>;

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
        for (std::size_t k = 1; k < 4; ++k) {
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
    while (n >= 4) {
        const unsigned lo = (crc ^ p[0]) & 0xFF;
        const unsigned hi = ((crc >> 8) ^ p[1]) & 0xFF;
        crc = static_cast<std::uint16_t>(t[3][lo] ^ t[2][hi] ^ t[1][p[2]] ^ t[0][p[3]]);
        p += 4;
        n -= 4;
    }
    while (n-- > 0) {
        crc = static_cast<std::uint16_t>((crc >> 8) ^ t[0][(crc ^ *p++) & 0xFF]);
    }
    return crc;
}

std::optional<std::uint16_t> parseHex4(std::string_view hex) {
    if (hex.size() != 4) {
        return std::nullopt;
    }
    unsigned value = 0;
    for (char c : hex) {
        unsigned d = 0;
        if (c >= '0' && c <= '9') {
            d = static_cast<unsigned>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            d = static_cast<unsigned>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            d = static_cast<unsigned>(c - 'A' + 10);
        } else {
            return std::nullopt;
        }
        value = value * 16 + d;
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
