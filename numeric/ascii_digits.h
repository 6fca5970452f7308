#pragma once
// Eight ASCII digits at a time in one 64-bit word, the first digit in the
// lowest byte (the order of the bytes in memory on this machine):
//
//   eightDigitsAscii(12345678)        -> "12345678"
//   eightDigitsAscii(42)              -> "00000042"
//   eightDigitsValue(load8("00000042")) -> 42
//   nonDigitBytes(load8("12.45 78")) -> 0x80 in bytes 2 and 5

#include <cstdint>
#include <cstring>

namespace zevivad {

inline std::uint64_t load8(const char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

inline void store8(char* p, std::uint64_t v) { std::memcpy(p, &v, 8); }

inline constexpr std::uint64_t kBlankBytes = 0x2020202020202020ull;
inline constexpr std::uint64_t kZeroBytes = 0x3030303030303030ull;

// "00" to "99", two bytes a number.
struct DigitPairs {
  char text[200] = {};
  constexpr DigitPairs() {
    for (int k = 0; k < 100; ++k) {
      text[2 * k] = static_cast<char>('0' + k / 10);
      text[2 * k + 1] = static_cast<char>('0' + k % 10);
    }
  }
};
inline constexpr DigitPairs kDigitPairs;

// The eight digits of v < 10^8: four pairs of digits, looked up.
inline std::uint64_t eightDigitsAscii(std::uint32_t v) {
  const std::uint32_t high = v / 10000, low = v % 10000;
  const std::uint32_t pairs[4] = {high / 100, high % 100, low / 100, low % 100};
  std::uint64_t word = 0;
  for (int k = 0; k < 4; ++k) {
    std::uint16_t pair;
    std::memcpy(&pair, kDigitPairs.text + 2 * pairs[k], 2);
    word |= static_cast<std::uint64_t>(pair) << (16 * k);
  }
  return word;
}

// The value of eight bytes known to be digits.
inline std::uint64_t eightDigitsValue(std::uint64_t v) {
  v = (v & 0x0F0F0F0F0F0F0F0Full) * 2561 >> 8;
  v = (v & 0x00FF00FF00FF00FFull) * 6553601 >> 16;
  return (v & 0x0000FFFF0000FFFFull) * 42949672960001ull >> 32;
}

// 0x80 in each byte that is no digit. A byte is a digit when it and the
// byte six above it both begin with 3; a carry out of a byte from 0xFA up
// can only mark its neighbour as no digit too.
inline std::uint64_t nonDigitBytes(std::uint64_t v) {
  constexpr std::uint64_t kHigh = 0xF0F0F0F0F0F0F0F0ull, kThrees = 0x3030303030303030ull;
  const std::uint64_t off = ((v & kHigh) ^ kThrees) | (((v + 0x0606060606060606ull) & kHigh) ^ kThrees);
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
  return (((off & kLow7) + kLow7) | off) & 0x8080808080808080ull;
}

}  // namespace zevivad
