#pragma once
// Blank-separated words of a text buffer, as the scratch file is read back:
// blanks, tabs, CR and LF separate words. Eight bytes are looked at a time
// where the buffer has them.

#include <bit>
#include <cstdint>
#include <cstring>

namespace zevivad {

inline bool isWordSeparator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

namespace detail {
inline std::uint64_t load8(const char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, 8);
  return word;
}
constexpr std::uint64_t kOnes = 0x0101010101010101ull;
}  // namespace detail

// The first byte at or after p that is no separator, or end.
inline const char* skipWordSeparators(const char* p, const char* end) {
  for (;;) {
    while (end - p >= 8) {  // runs of blanks, the common separator
      const std::uint64_t notBlank = detail::load8(p) ^ (detail::kOnes * ' ');
      if (notBlank != 0) {
        p += std::countr_zero(notBlank) / 8;
        break;
      }
      p += 8;
    }
    if (p == end || !isWordSeparator(*p)) return p;
    ++p;
  }
}

// The first separator at or after p, or end.
inline const char* findWordEnd(const char* p, const char* end) {
  while (end - p >= 8) {
    const std::uint64_t word = detail::load8(p);
    // The bytes below '!': every separator is among them.
    const std::uint64_t candidates = (word - detail::kOnes * 0x21) & ~word & (detail::kOnes * 0x80);
    if (candidates == 0) {
      p += 8;
      continue;
    }
    p += std::countr_zero(candidates) / 8;
    if (isWordSeparator(*p)) return p;
    ++p;
  }
  while (p != end && !isWordSeparator(*p)) ++p;
  return p;
}

}  // namespace zevivad
