#pragma once
// An unsigned 128-bit integer, for the exact products and quotients of the
// number conversions. `u128` is the compiler's own type where it has one
// (64-bit targets) and Unsigned128 otherwise (32-bit targets), which does
// the same arithmetic modulo 2^128 with two 64-bit halves:
//
//   Unsigned128(~0ULL) * ~0ULL         -> 0xfffffffffffffffe0000000000000001
//   (Unsigned128(1) << 64 | 5) / 10    -> 0x199999999999999a
//   static_cast<uint64_t>(x >> 64)     -> the upper half

#include <cstdint>

namespace zevivad {

class Unsigned128 {
 public:
  constexpr Unsigned128() = default;
  constexpr Unsigned128(std::uint64_t low) : lo_(low) {}  // NOLINT: as the built-in type converts
  constexpr Unsigned128(std::uint64_t high, std::uint64_t low) : hi_(high), lo_(low) {}

  constexpr explicit operator std::uint64_t() const { return lo_; }
  constexpr std::uint64_t high() const { return hi_; }
  constexpr std::uint64_t low() const { return lo_; }

  friend constexpr bool operator==(Unsigned128 a, Unsigned128 b) { return a.hi_ == b.hi_ && a.lo_ == b.lo_; }
  friend constexpr bool operator<(Unsigned128 a, Unsigned128 b) {
    return a.hi_ < b.hi_ || (a.hi_ == b.hi_ && a.lo_ < b.lo_);
  }
  friend constexpr bool operator>=(Unsigned128 a, Unsigned128 b) { return !(a < b); }

  friend constexpr Unsigned128 operator+(Unsigned128 a, Unsigned128 b) {
    const std::uint64_t lo = a.lo_ + b.lo_;
    return {a.hi_ + b.hi_ + (lo < a.lo_ ? 1u : 0u), lo};
  }
  friend constexpr Unsigned128 operator-(Unsigned128 a, Unsigned128 b) {
    return {a.hi_ - b.hi_ - (a.lo_ < b.lo_ ? 1u : 0u), a.lo_ - b.lo_};
  }
  friend constexpr Unsigned128 operator|(Unsigned128 a, Unsigned128 b) { return {a.hi_ | b.hi_, a.lo_ | b.lo_}; }
  friend constexpr Unsigned128 operator<<(Unsigned128 a, int n) {
    if (n == 0) return a;
    if (n >= 64) return {a.lo_ << (n - 64), 0};
    return {a.hi_ << n | a.lo_ >> (64 - n), a.lo_ << n};
  }
  friend constexpr Unsigned128 operator>>(Unsigned128 a, int n) {
    if (n == 0) return a;
    if (n >= 64) return {0, a.hi_ >> (n - 64)};
    return {a.hi_ >> n, a.lo_ >> n | a.hi_ << (64 - n)};
  }
  friend constexpr Unsigned128 operator*(Unsigned128 a, Unsigned128 b) {
    Unsigned128 p = wideProduct(a.lo_, b.lo_);
    p.hi_ += a.hi_ * b.lo_ + a.lo_ * b.hi_;
    return p;
  }
  friend constexpr Unsigned128 operator/(Unsigned128 a, Unsigned128 b) {
    Unsigned128 q, r;
    divide(a, b, q, r);
    return q;
  }
  friend constexpr Unsigned128 operator%(Unsigned128 a, Unsigned128 b) {
    Unsigned128 q, r;
    divide(a, b, q, r);
    return r;
  }

  // The whole product of two 64-bit numbers.
  static constexpr Unsigned128 wideProduct(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t a0 = a & 0xffffffffu, a1 = a >> 32, b0 = b & 0xffffffffu, b1 = b >> 32;
    const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    const std::uint64_t middle = (p00 >> 32) + (p01 & 0xffffffffu) + (p10 & 0xffffffffu);
    return {p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32), (middle << 32) | (p00 & 0xffffffffu)};
  }

 private:
  // Long division a bit at a time, from the divisor's top bit aligned with
  // the dividend's; b > 0.
  static constexpr void divide(Unsigned128 a, Unsigned128 b, Unsigned128& quotient, Unsigned128& remainder) {
    quotient = 0;
    remainder = a;
    if (a < b) return;
    for (int s = bitLength(a) - bitLength(b); s >= 0; --s) {
      const Unsigned128 part = b << s;
      if (remainder >= part) {
        remainder = remainder - part;
        quotient = quotient | (Unsigned128(1) << s);
      }
    }
  }
  static constexpr int bitLength(Unsigned128 a) {
    int n = 0;
    for (std::uint64_t w = a.hi_ != 0 ? a.hi_ : a.lo_; w != 0; w >>= 1) ++n;
    return a.hi_ != 0 ? n + 64 : n;
  }

  std::uint64_t hi_ = 0;
  std::uint64_t lo_ = 0;
};

#ifdef __SIZEOF_INT128__
using u128 = unsigned __int128;
#else
using u128 = Unsigned128;
#endif

}  // namespace zevivad
