#include <gtest/gtest.h>

#include <random>
#include <string>

#include "AfdBuilder.h"
#include "timeclock/AfdText.h"
#include "timeclock/Crc16.h"
#include "timeclock/Testing.h"

namespace {

using timeclock::CrcVariant;

TEST(Crc16, CheckValuesOfBothVariants) {
    EXPECT_EQ(timeclock::crc16Kermit("123456789"), 0x2189);
    EXPECT_EQ(timeclock::crc16Modbus("123456789"), 0x4B37);
    EXPECT_EQ(timeclock::crc16Kermit(""), 0x0000);
    EXPECT_EQ(timeclock::crc16Modbus(""), 0xFFFF);
}

// The table-driven code against the bit-by-bit definition, over every length up to a few of
// its longest steps, and every byte value.
TEST(Crc16, TablesAgreeWithTheBitwiseDefinition) {
    std::mt19937 random(25);
    for (std::size_t length = 0; length <= 70; ++length) {
        for (int round = 0; round < 20; ++round) {
            std::string bytes(length, '\0');
            for (char& c : bytes) {
                c = static_cast<char>(random() & 0xFF);
            }
            ASSERT_EQ(timeclock::crc16Kermit(bytes), afdtest::kermitBitwise(bytes)) << length;
            ASSERT_EQ(timeclock::crc16Modbus(bytes), afdtest::modbusBitwise(bytes)) << length;
        }
    }
}

// Where the processor multiplies without carries, sixteen bytes a step are folded that way: the
// same check codes as the tables and the definition, over the lengths of every record and more,
// and over bytes all zero and all one.
TEST(Crc16, FoldingAgreesWithTheTables) {
    std::mt19937 random(671);
    for (std::size_t length = 0; length <= 400; ++length) {
        for (int round = 0; round < 6; ++round) {
            std::string bytes(length, round == 0 ? '\0' : '\xFF');
            if (round > 1) {
                for (char& c : bytes) {
                    c = static_cast<char>(random() & 0xFF);
                }
            }
            for (CrcVariant v : {CrcVariant::Kermit, CrcVariant::Modbus}) {
                const std::uint16_t tables = timeclock::testing::crc16ByTables(v, bytes);
                const std::uint16_t bitwise = v == CrcVariant::Kermit
                                                  ? afdtest::kermitBitwise(bytes)
                                                  : afdtest::modbusBitwise(bytes);
                const std::uint16_t taken = v == CrcVariant::Kermit ? timeclock::crc16Kermit(bytes)
                                                                    : timeclock::crc16Modbus(bytes);
                ASSERT_EQ(tables, bitwise) << length;
                ASSERT_EQ(taken, bitwise) << length;
            }
        }
    }
}

TEST(Crc16, EitherVariantInEitherCaseMatches) {
    const struct {
        const char* hex;
        bool matches;
        CrcVariant variant;
    } cases[] = {
        {"2189", true, CrcVariant::Kermit},
        {"4B37", true, CrcVariant::Modbus},
        {"4b37", true, CrcVariant::Modbus},
        {"0000", false, {}},
        {"8921", false, {}},  // bytes swapped
        {"218A", false, {}},
        {"218", false, {}},
        {"21890", false, {}},
        {"21 9", false, {}},
        {"G189", false, {}},
    };
    for (const auto& c : cases) {
        for (CrcVariant first : {CrcVariant::Kermit, CrcVariant::Modbus}) {
            SCOPED_TRACE(std::string(c.hex) +
                         (first == CrcVariant::Kermit ? " kermit" : " modbus"));
            CrcVariant matched =
                first == CrcVariant::Kermit ? CrcVariant::Modbus : CrcVariant::Kermit;
            EXPECT_EQ(timeclock::crcMatches("123456789", c.hex, first, &matched), c.matches);
            if (c.matches) {
                EXPECT_EQ(matched, c.variant);
            }
        }
    }
}

TEST(AfdText, UtfEightWhenValidElseIsoLatinOne) {
    EXPECT_EQ(timeclock::lineToUtf8("Jo\xC3\xA3o"), "Jo\xC3\xA3o");
    EXPECT_EQ(timeclock::lineToUtf8("Jo\xE3o Concei\xE7\xE3o"), "João Conceição");
    EXPECT_EQ(timeclock::lineToUtf8("plain"), "plain");
    // One byte that is no UTF-8 makes the whole line ISO 8859-1.
    EXPECT_EQ(timeclock::lineToUtf8("\xC3\xA3 \xE3"), "Ã£ ã");
    EXPECT_EQ(timeclock::lineLength("Jo\xC3\xA3o"), 4u);
    EXPECT_EQ(timeclock::lineLength("Jo\xE3o"), 4u);
    EXPECT_EQ(timeclock::lineLength(""), 0u);
}

}  // namespace
