// Fuzzes the card layout with cards of any content: texts of any bytes and length (broken
// UTF-8, control characters, characters outside Windows-1252), any day numbers, times outside
// a day. Whatever the card holds, the printout must stay 21 lines ended by CR LF, with no
// other control character, and its line 3 the fixed heading.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "print/CardLayout.h"

namespace {

void check(bool ok) {
    if (!ok) {
        __builtin_trap();
    }
}

std::optional<std::string> text(FuzzedDataProvider& in) {
    if (in.ConsumeBool()) {
        return std::nullopt;
    }
    return in.ConsumeRandomLengthString(80);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    calc::CardRow row;
    row.NOME = text(in);
    row.MES = text(in);
    for (int d = 0; d < calc::CardRow::kDays; ++d) {
        if (in.ConsumeBool()) {
            row.DIA[d] = in.ConsumeIntegralInRange<int>(-32768, 32767);
        }
        if (in.ConsumeBool()) {
            row.H_NOTURNA[d] = calc::TimeValue::FromSeconds(
                in.ConsumeIntegralInRange<std::int64_t>(-1'000'000, 1'000'000));
        }
        if (in.ConsumeBool()) {
            row.H_EXTRA[d] = calc::TimeValue::FromSeconds(
                in.ConsumeIntegralInRange<std::int64_t>(-1'000'000, 1'000'000));
        }
    }
    row.T_HNOTURNA = text(in);
    row.T_EXTRA = text(in);
    row.T_HDIURNA = text(in);
    row.H_MENOR = text(in);
    const std::optional<std::string> company = text(in);

    const std::string bytes = print::cardLayout(row, company);

    int lines = 0;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c == '\r') {
            check(i + 1 < bytes.size() && bytes[i + 1] == '\n');
            if (++lines == 3) {
                check(bytes.compare(lineStart, i - lineStart,
                                    "      Dia:         H. Noturna           H.Extra              "
                                    "Dia:         H. Noturna           H.Extra") == 0);
            }
            ++i;
            lineStart = i + 1;
        } else {
            check(c >= 0x20 && c != 0x7F);
        }
    }
    check(lines == print::kCardLines);
    check(lineStart == bytes.size());
    return 0;
}
