#pragma once

#include <cstdint>
#include <string_view>

namespace calc {

// FNV-1a over 64 bits: a checksum of bytes, for the program's own files and for telling stored
// rows apart. It finds damage and differences, not tampering.
class Checksum {
  public:
    void Add(std::string_view bytes) {
        for (unsigned char c : bytes) {
            value_ = (value_ ^ c) * kPrime;
        }
    }
    std::uint64_t Value() const { return value_; }

  private:
    static constexpr std::uint64_t kPrime = 0x100000001B3ULL;
    std::uint64_t value_ = 0xCBF29CE484222325ULL;
};

}  // namespace calc
