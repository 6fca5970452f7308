#pragma once
// Decimal to double: the nearest double of an integer significand times a
// power of ten, as the input fields and the scratch file need it.
//
//   decimalToDouble(15, -1)      -> 1.5
//   decimalToDouble(1, -400)     -> 0          (underflow is not an error)
//   decimalToDouble(1, 400)      -> nullopt    (beyond the range of a double)

#include <cstdint>
#include <optional>

namespace zevivad {

// 10^0 ... 10^22: the powers of ten that are exact doubles.
inline constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                               1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                               1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Both the significand and the power of ten are exact doubles here, so one
// correctly rounded operation gives the nearest double; false when they are
// not. An integer is an exact double up to 2^53, and an even one up to 2^54
// (the 16-digit significands reach 10^16 - 1, above 2^53).
inline bool exactDecimalToDouble(std::uint64_t significand, std::int64_t exponent10, double* value) {
  const bool exactSignificand =
      significand <= (std::uint64_t{1} << 53) || (significand < (std::uint64_t{1} << 54) && significand % 2 == 0);
  if (!exactSignificand || exponent10 < -22 || exponent10 > 22) return false;
  const double s = static_cast<double>(significand);
  *value = exponent10 >= 0 ? s * kExactPowersOfTen[exponent10] : s / kExactPowersOfTen[-exponent10];
  return true;
}

std::optional<double> decimalToDouble(std::uint64_t significand, std::int64_t exponent10);

// Parses a number of the form [sign] digits [. digits] [(E|e) [sign] digits]
// occupying all of [first, last), to the nearest double. nullopt when the
// text is not of that form; *tooLarge is set when it is, but lies beyond the
// range of a double.
std::optional<double> parseDecimalNumber(const char* first, const char* last, bool* tooLarge);

// The free number form of the scratch file in particular, fast: [-]d{1,7}.d{15}
// or [-]d.d{15}E(+|-)ddd, of at most 16 significant digits. nullopt for any
// other text (parseDecimalNumber then decides).
std::optional<double> parseFreeNumber(const char* first, const char* last);

// Whether parseFreeNumber would give a value for the text, far from the
// ends of the range of a double, without converting it: for a reader that
// needs only some of the numbers of a record but must fail on any of them
// exactly as if it read them all.
bool isFreeNumberWellInRange(const char* first, const char* last);

// The same two for the 24-character field of the scratch file that holds
// the free number right-justified after blanks, read without looking for
// where the number begins:
//   "      12.000000000000000" -> 12
//   "  -5.000000000000000E-002" (its last 24 characters) -> -0.05
// False for any other content of the field, a number far out in the range
// included: the word-by-word reading then decides.
bool parseFreeNumberField(const char* field, double* value);
bool isFreeNumberFieldWellInRange(const char* field);

// The value of such a field whatever free number it holds: by its columns
// where parseFreeNumberField can, otherwise its text read as
// parseDecimalNumber reads it; nothing beyond the range of a double.
//   " -5.000000000000000E-002" -> -0.05
//   "  1.000000000000000E-310" -> 1e-310 (by its text: far out in the range)
//   "  1.797693134862316E+308" -> nullopt
std::optional<double> freeNumberFieldValue(const char* field);

}  // namespace zevivad
