#pragma once

#include <cstdint>
#include <string_view>

namespace timeclock {

// The two CRC-16 variants that time clocks write as a record's check code: CRC-16/KERMIT
// (polynomial 0x1021 reflected, start 0, no final XOR: "123456789" gives 0x2189), the one the
// layout names, and CRC-16/MODBUS (polynomial 0x8005 reflected, start 0xFFFF: 0x4B37), the
// one many clocks in the field write. Worked out sixteen bytes a step by carry-less
// multiplication where the processor has it (x86-64 with PCLMULQDQ), else by tables; the same
// either way. Neither throws.
std::uint16_t crc16Kermit(std::string_view bytes);
std::uint16_t crc16Modbus(std::string_view bytes);

enum class CrcVariant { Kermit, Modbus };

// Whether `hex` is 4 hexadecimal digits (either case) giving the KERMIT or the MODBUS CRC of
// `bytes`. `tryFirst` is only the order of the work (a file keeps to one variant); `matched`,
// when given, receives the variant that matched.
bool crcMatches(std::string_view bytes, std::string_view hex,
                CrcVariant tryFirst = CrcVariant::Modbus, CrcVariant* matched = nullptr);

}  // namespace timeclock
