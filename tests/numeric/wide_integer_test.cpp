// The 128-bit integer of 32-bit targets against the compiler's own type.

#include "numeric/wide_integer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

namespace zevivad {
namespace {

#ifdef __SIZEOF_INT128__
using Native = unsigned __int128;

Native native(Unsigned128 a) { return static_cast<Native>(a.high()) << 64 | a.low(); }

TEST(Unsigned128, DoesTheArithmeticOfTheBuiltInType) {
  std::mt19937_64 random(128);
  // Halves that carry, borrow and divide at their edges, and random ones.
  const std::uint64_t edges[] = {0, 1, 2, 10, 0xffffffffu, 0x100000000u, 0x7fffffffffffffffu, ~0ULL};
  auto draw = [&](int i, int edge) {
    return i < 64 ? Unsigned128(edges[edge / 8], edges[edge % 8]) : Unsigned128(random() >> (random() % 64), random());
  };
  for (int i = 0; i < 2000; ++i) {
    const Unsigned128 a = draw(i, i % 64), b = draw(i, (i * 13 + 5) % 64);
    const Native na = native(a), nb = native(b);
    ASSERT_EQ(native(a + b), na + nb);
    ASSERT_EQ(native(a - b), na - nb);
    ASSERT_EQ(native(a * b), na * nb);
    ASSERT_EQ(native(a | b), (na | nb));
    ASSERT_EQ(a < b, na < nb);
    const int n = static_cast<int>(random() % 128);
    ASSERT_EQ(native(a << n), na << n);
    ASSERT_EQ(native(a >> n), na >> n);
    if (nb != 0) {
      ASSERT_EQ(native(a / b), na / nb);
      ASSERT_EQ(native(a % b), na % nb);
    }
    ASSERT_EQ(native(Unsigned128::wideProduct(a.low(), b.high())), static_cast<Native>(a.low()) * b.high());
  }
}
#endif

TEST(Unsigned128, WorkedValues) {
  constexpr Unsigned128 square = Unsigned128(~0ULL) * ~0ULL;
  static_assert(square.high() == 0xfffffffffffffffeULL && square.low() == 1);
  constexpr Unsigned128 q = (Unsigned128(1) << 64 | 5) / 10;
  static_assert(q.high() == 0 && q.low() == 0x199999999999999aULL);
  static_assert((Unsigned128(3) << 127 >> 127).low() == 1);
}

}  // namespace
}  // namespace zevivad
