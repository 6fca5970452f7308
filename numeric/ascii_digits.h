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

// The eight digits of v < 10^8, split in the word itself: the two halves
// of four digits into 32-bit lanes, each into two pairs in 16-bit lanes,
// each pair into its two digits, with multiplications by reciprocals that
// are exact below 10^4 (10486 / 2^20 for 1/100) and below 100 (103 / 2^10
// for 1/10). A lane's product stays inside the lane.
inline std::uint64_t eightDigitsAscii(std::uint32_t v) {
  std::uint64_t x = (v / 10000) | static_cast<std::uint64_t>(v % 10000) << 32;
  const std::uint64_t hundreds = ((x * 10486) >> 20) & 0x0000007F0000007Full;
  x = hundreds | (x - hundreds * 100) << 16;
  const std::uint64_t tens = ((x * 103) >> 10) & 0x000F000F000F000Full;
  x = tens | (x - tens * 10) << 8;
  return x | kZeroBytes;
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
