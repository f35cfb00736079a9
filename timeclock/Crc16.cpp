#include "timeclock/Crc16.h"

#include "timeclock/Testing.h"

#include <array>
#include <cstddef>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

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

std::uint16_t crc16Tables(const Tables& t, std::uint16_t crc, const unsigned char* p,
                          std::size_t n) {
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

// Carry-less multiplication (PCLMULQDQ), where the processor has it: sixteen bytes a step
// with two multiplications, whatever the length. Both variants are reflected, so the bytes as
// loaded hold the message's polynomial with its first bit in bit 0, the highest power; sixteen
// bytes A followed by sixteen bytes B are A·x^128 + B, and A's two halves times x^192 and
// x^128, each reduced modulo the polynomial first, fold A into B without changing the
// remainder. The last sixteen bytes are folded down to 64 bits the same way and reduced by
// Barrett's method: the quotient from one multiplication by x^80 / P, the remainder from one
// by P. A product of two reflected 64-bit values comes out one bit short of the reflected
// 128-bit form, so each constant is taken one power lower.

// x^power modulo the polynomial (16 bits, x^16 implied), not reflected.
constexpr std::uint32_t powerModulo(unsigned power, std::uint32_t polynomial) {
    std::uint32_t r = 1;
    for (unsigned i = 0; i < power; ++i) {
        r <<= 1;
        if ((r & 0x10000) != 0) {
            r ^= 0x10000 | polynomial;
        }
    }
    return r;
}

// The quotient x^80 / P without its x^64, not reflected.
constexpr std::uint64_t barrettQuotient(std::uint32_t polynomial) {
    std::uint32_t r = 0;
    std::uint64_t q = 0;
    for (int i = 80; i >= 0; --i) {
        r = (r << 1) | (i == 80 ? 1 : 0);
        if ((r & 0x10000) != 0) {
            r ^= 0x10000 | polynomial;
            if (i < 64) {
                q |= std::uint64_t{1} << i;
            }
        }
    }
    return q;
}

constexpr std::uint64_t reflected64(std::uint64_t v) {
    std::uint64_t r = 0;
    for (int i = 0; i < 64; ++i) {
        r |= ((v >> i) & 1) << (63 - i);
    }
    return r;
}

struct FoldConstants {
    std::uint64_t high;      // x^191: the first half of sixteen bytes over the next sixteen
    std::uint64_t low;       // x^127: the second half
    std::uint64_t high2;     // x^319 and x^255: the same over the next thirty-two
    std::uint64_t low2;      //
    std::uint64_t halve;     // x^63: the first half of sixteen bytes into the second
    std::uint64_t quotient;  // x^80 / P, its x^64 left out
    std::uint64_t poly;      // P, its x^16 left out
};

constexpr FoldConstants foldConstants(std::uint32_t polynomial) {
    return {reflected64(powerModulo(191, polynomial)),
            reflected64(powerModulo(127, polynomial)),
            reflected64(powerModulo(319, polynomial)),
            reflected64(powerModulo(255, polynomial)),
            reflected64(powerModulo(63, polynomial)),
            reflected64(barrettQuotient(polynomial)),
            reflected64(polynomial)};
}

constexpr FoldConstants kKermitFold = foldConstants(0x1021);
constexpr FoldConstants kModbusFold = foldConstants(0x8005);

#if defined(__x86_64__)

// Byte masks that move the first r bytes of sixteen to the top and clear the rest: the message
// with zeros before it, which leave the remainder as it is.
alignas(16) constexpr unsigned char kShiftUp[32] = {
    0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80,
    0,    1,    2,    3,    4,    5,    6,    7,    8,    9,    10,   11,   12,   13,   14,   15};

#define DALVEK_FOLDING_TARGET __attribute__((target("pclmul,ssse3,sse4.1")))

DALVEK_FOLDING_TARGET inline __m128i pair(std::uint64_t low, std::uint64_t high) {
    return _mm_set_epi64x(static_cast<long long>(high), static_cast<long long>(low));
}

// Sixteen bytes times the pair of constants, its halves added: the bytes moved ahead.
DALVEK_FOLDING_TARGET inline __m128i moved(__m128i bytes, __m128i constants) {
    return _mm_xor_si128(_mm_clmulepi64_si128(bytes, constants, 0x00),
                         _mm_clmulepi64_si128(bytes, constants, 0x11));
}

DALVEK_FOLDING_TARGET inline __m128i load(const unsigned char* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

DALVEK_FOLDING_TARGET std::uint16_t crc16Folding(const Tables& t, const FoldConstants& c,
                                                 std::uint16_t crc, const unsigned char* p,
                                                 std::size_t n) {
    std::size_t r = n % 16;
    if (r == 1) {
        crc = static_cast<std::uint16_t>((crc >> 8) ^ t[0][(crc ^ *p) & 0xFF]);
        ++p;
        --n;
        r = 0;
    }
    // The CRC so far taken into the message's first two bytes.
    __m128i acc = _mm_xor_si128(load(p), _mm_cvtsi32_si128(crc));
    if (r == 0) {
        r = 16;
    } else {
        acc = _mm_shuffle_epi8(acc, load(kShiftUp + r));
    }
    p += r;
    n -= r;
    // Thirty-two bytes a step, both moved ahead at once, so one step waits for one product.
    const __m128i one = pair(c.high, c.low);
    const __m128i two = pair(c.high2, c.low2);
    for (; n >= 32; p += 32, n -= 32) {
        acc = _mm_xor_si128(_mm_xor_si128(moved(acc, two), moved(load(p), one)), load(p + 16));
    }
    if (n >= 16) {
        acc = _mm_xor_si128(moved(acc, one), load(p));
    }
    // 128 bits to 80: the first half times x^64; then 80 to 64, its first 16 bits likewise:
    // U in the second half.
    const __m128i reduce = pair(c.halve, c.quotient);
    const __m128i secondHalf = _mm_set_epi64x(-1, 0);
    const __m128i b =
        _mm_xor_si128(_mm_clmulepi64_si128(acc, reduce, 0x00), _mm_and_si128(acc, secondHalf));
    const __m128i u = _mm_xor_si128(_mm_clmulepi64_si128(b, reduce, 0x00), b);
    // U·x^16 mod P: the quotient's last 16 powers are U's own and those of U·(x^80 / P) from
    // x^64 up; the remainder is the quotient times P, its last 16 powers.
    const __m128i above =
        _mm_slli_epi64(_mm_slli_si128(_mm_clmulepi64_si128(u, reduce, 0x11), 8), 1);
    const __m128i q = _mm_xor_si128(u, above);
    const __m128i rest =
        _mm_clmulepi64_si128(q, _mm_cvtsi64_si128(static_cast<long long>(c.poly)), 0x01);
    return static_cast<std::uint16_t>(_mm_extract_epi16(_mm_srli_epi64(rest, 47), 4));
}

bool canFold() {
    static const bool yes = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3") &&
               __builtin_cpu_supports("sse4.1");
    }();
    return yes;
}
#endif

std::uint16_t crc16(const Tables& t, [[maybe_unused]] const FoldConstants& fold, std::uint16_t crc,
                    std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
#if defined(__x86_64__)
    if (bytes.size() >= 16 && canFold()) {
        return crc16Folding(t, fold, crc, p, bytes.size());
    }
#endif
    return crc16Tables(t, crc, p, bytes.size());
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

std::uint16_t crcOf(CrcVariant variant, std::string_view bytes) {
    return variant == CrcVariant::Kermit ? crc16(kKermit, kKermitFold, 0x0000, bytes)
                                         : crc16(kModbus, kModbusFold, 0xFFFF, bytes);
}

}  // namespace

std::uint16_t crc16Kermit(std::string_view bytes) {
    return crc16(kKermit, kKermitFold, 0x0000, bytes);
}

std::uint16_t crc16Modbus(std::string_view bytes) {
    return crc16(kModbus, kModbusFold, 0xFFFF, bytes);
}

bool crcMatches(std::string_view bytes, std::string_view hex, CrcVariant tryFirst,
                CrcVariant* matched) {
    if (hex.size() != 4) {
        return false;
    }
    const auto* h = reinterpret_cast<const unsigned char*>(hex.data());
    const unsigned d0 = kHexValue[h[0]];
    const unsigned d1 = kHexValue[h[1]];
    const unsigned d2 = kHexValue[h[2]];
    const unsigned d3 = kHexValue[h[3]];
    if (((d0 | d1 | d2 | d3) & 0xF0) != 0) {
        return false;
    }
    const unsigned written = (d0 << 12) | (d1 << 8) | (d2 << 4) | d3;
    CrcVariant variant = tryFirst;
    if (crcOf(variant, bytes) != written) {
        variant = tryFirst == CrcVariant::Kermit ? CrcVariant::Modbus : CrcVariant::Kermit;
        if (crcOf(variant, bytes) != written) {
            return false;
        }
    }
    if (matched != nullptr) {
        *matched = variant;
    }
    return true;
}

std::uint16_t testing::crc16ByTables(CrcVariant variant, std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    return variant == CrcVariant::Kermit ? crc16Tables(kKermit, 0x0000, p, bytes.size())
                                         : crc16Tables(kModbus, 0xFFFF, p, bytes.size());
}

}  // namespace timeclock
