#include "numeric/decimal16.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "numeric/ascii_digits.h"
#include "numeric/wide_integer.h"

namespace zevivad {
namespace {

using u64 = std::uint64_t;

constexpr u64 kPow10[] = {1ull,
                          10ull,
                          100ull,
                          1000ull,
                          10000ull,
                          100000ull,
                          1000000ull,
                          10000000ull,
                          100000000ull,
                          1000000000ull,
                          10000000000ull,
                          100000000000ull,
                          1000000000000ull,
                          10000000000000ull,
                          100000000000000ull,
                          1000000000000000ull,
                          10000000000000000ull,
                          100000000000000000ull,
                          1000000000000000000ull,
                          10000000000000000000ull};

// Just enough of an unsigned big integer for exact scaling of a double by
// powers of two and ten: m * 10^340 and m * 2^1025 both fit.
class BigInteger {
 public:
  explicit BigInteger(u64 value) { limbs_[0] = value; }
  // Only limbs below size_ are ever read; the others are written first.

  void multiply(u64 factor) {
    u128 carry = 0;
    for (int i = 0; i < size_; ++i) {
      u128 product = static_cast<u128>(limbs_[i]) * factor + carry;
      limbs_[i] = static_cast<u64>(product);
      carry = product >> 64;
    }
    if (carry != 0) limbs_[size_++] = static_cast<u64>(carry);
  }

  // floor(this / divisor)
  void divide(u64 divisor) {
    u128 remainder = 0;
    for (int i = size_ - 1; i >= 0; --i) {
      u128 current = (remainder << 64) | limbs_[i];
      limbs_[i] = static_cast<u64>(current / divisor);
      remainder = current % divisor;
    }
    trim();
  }

  void shiftLeft(int bits) {
    int words = bits / 64;
    int rest = bits % 64;
    if (words > 0) {
      for (int i = size_ - 1; i >= 0; --i) limbs_[i + words] = limbs_[i];
      for (int i = 0; i < words; ++i) limbs_[i] = 0;
      size_ += words;
    }
    if (rest > 0) {
      u64 carry = 0;
      for (int i = 0; i < size_; ++i) {
        u64 next = limbs_[i] >> (64 - rest);
        limbs_[i] = (limbs_[i] << rest) | carry;
        carry = next;
      }
      if (carry != 0) limbs_[size_++] = carry;
    }
  }

  // floor(this / 2^bits)
  void shiftRight(int bits) {
    int words = bits / 64;
    int rest = bits % 64;
    if (words >= size_) {
      size_ = 1;
      limbs_[0] = 0;
      return;
    }
    for (int i = 0; i + words < size_; ++i) limbs_[i] = limbs_[i + words];
    for (int i = size_ - words; i < size_; ++i) limbs_[i] = 0;
    size_ -= words;
    if (rest > 0) {
      for (int i = 0; i < size_; ++i) {
        u64 high = (i + 1 < size_) ? limbs_[i + 1] << (64 - rest) : 0;
        limbs_[i] = (limbs_[i] >> rest) | high;
      }
    }
    trim();
  }

  u64 low() const { return limbs_[0]; }

 private:
  void trim() {
    while (size_ > 1 && limbs_[size_ - 1] == 0) --size_;
  }
  u64 limbs_[24];
  int size_ = 1;
};

// 10^k for k = 0 ... 38 as 128-bit integers.
struct PowersOfTen128 {
  u128 value[39] = {};
  constexpr PowersOfTen128() {
    value[0] = 1;
    for (int k = 1; k < 39; ++k) value[k] = value[k - 1] * 10;
  }
};
constexpr PowersOfTen128 kPow10Wide;

// floor(m * 2^binaryExponent * 10^decimalExponent), known to fit 64 bits.
[[gnu::always_inline]] inline u64 scaledFloor(u64 m, int binaryExponent, int decimalExponent) {
  // The common case, |x| from about 1e-22 up: m * 10^k as a 192-bit
  // product, shifted right.
  if (decimalExponent >= 0 && decimalExponent <= 38 && binaryExponent <= 0 && binaryExponent > -192) {
    const u128 p = kPow10Wide.value[decimalExponent];
    const u128 low = static_cast<u128>(m) * static_cast<u64>(p);
    const u128 high = static_cast<u128>(m) * static_cast<u64>(p >> 64);
    const u64 limb0 = static_cast<u64>(low);
    const u128 middle = (low >> 64) + static_cast<u64>(high);
    const u64 limb1 = static_cast<u64>(middle);
    const u64 limb2 = static_cast<u64>(high >> 64) + static_cast<u64>(middle >> 64);
    const int shift = -binaryExponent;
    const u128 top = (static_cast<u128>(limb2) << 64) | limb1;
    if (shift >= 64) return static_cast<u64>(top >> (shift - 64));
    if (shift == 0) return limb0;
    return static_cast<u64>(top << (64 - shift)) | (limb0 >> shift);
  }
  BigInteger n(m);
  // Every multiplication first, then the divisions: a chain of floors of
  // divisions by whole numbers is the floor of the whole division.
  for (int k = decimalExponent; k > 0; k -= 19) n.multiply(kPow10[k > 19 ? 19 : k]);
  if (binaryExponent > 0) n.shiftLeft(binaryExponent);
  for (int k = -decimalExponent; k > 0; k -= 19) n.divide(kPow10[k > 19 ? 19 : k]);
  if (binaryExponent < 0) n.shiftRight(-binaryExponent);
  return n.low();
}

// The rounding itself, for a nonzero x; both forms are made from it
// without a call between.
[[gnu::always_inline]] inline Decimal16Integer rounded(double x) {
  Decimal16Integer result;

  u64 bits;
  std::memcpy(&bits, &x, sizeof bits);
  result.negative = (bits >> 63) != 0;
  int biased = static_cast<int>((bits >> 52) & 0x7ff);
  u64 m = bits & ((u64{1} << 52) - 1);
  int q;  // |x| = m * 2^q
  if (biased == 0) {
    q = -1074;
  } else {
    m |= u64{1} << 52;
    q = biased - 1075;
  }

  // floor(log2 |x|) gives floor(log10 |x|) + 1 or one less: 78913 / 2^18
  // stands for log10(2) exactly enough for every binary exponent of a
  // double, so e is the exponent or one below it.
  int log2x = q + 63 - std::countl_zero(m);
  int e = ((log2x * 78913) >> 18) + 1;

  // twice |x| scaled to 16 digits before the point, floored: its last bit
  // says whether the rest is at least one half.
  u64 twice = scaledFloor(m, q + 1, 16 - e);
  // One digit too many when e was one below the exponent: dropped without
  // a branch, which the magnitudes of a record would take at random.
  const bool over = twice >= 2 * kPow10[16];
  twice = over ? twice / 10 : twice;
  e += over ? 1 : 0;
  u64 s = (twice >> 1) + (twice & 1);  // half up
  if (s == kPow10[16]) {
    s = kPow10[15];
    ++e;
  }

  result.significand = s;
  result.exponent = e;
  return result;
}

}  // namespace

Decimal16Integer toDecimal16Integer(double x) {
  if (x == 0.0) return Decimal16Integer{};
  return rounded(x);
}

Decimal16Digits toDecimal16Digits(double x) {
  Decimal16Digits result;
  if (x == 0.0) return result;
  const Decimal16Integer d = rounded(x);
  result.negative = d.negative;
  result.high = eightDigitsAscii(static_cast<std::uint32_t>(d.significand / 100000000));
  result.low = eightDigitsAscii(static_cast<std::uint32_t>(d.significand % 100000000));
  result.exponent = d.exponent;
  return result;
}

Decimal16 toDecimal16(double x) {
  const Decimal16Digits d = toDecimal16Digits(x);
  Decimal16 result;
  if (x == 0.0) return result;
  result.negative = d.negative;
  result.exponent = d.exponent;
  store8(result.digits, d.high);
  store8(result.digits + 8, d.low);
  // Trailing zeros: the '0' bytes at the high end of the second word, then
  // of the first.
  auto trailingZeroDigits = [](u64 ascii) {
    const u64 nonZero = ascii ^ kZeroBytes;  // 0 in the bytes that hold '0'
    return nonZero == 0 ? 8 : std::countl_zero(nonZero) / 8;
  };
  int length = 16 - trailingZeroDigits(d.low);
  if (length == 8) length = 8 - trailingZeroDigits(d.high);
  result.length = length;
  return result;
}

}  // namespace zevivad
