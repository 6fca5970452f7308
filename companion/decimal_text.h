#pragma once
// Decimal arithmetic exact to the digit, for the fields a companion writes
// into a deck: the product of two decimal texts, and a decimal text rounded
// half away from zero to fit a field of so many characters with its point.
//
//   decimalProduct("32", "0.95")   -> "30.40"
//   fittedDecimal("123.45678", 8)  -> "123.4568"
//   fittedDecimal("0.12345", 6)    -> "0.1235"  (half away from zero)
//   fittedDecimal("123456789", 8)  -> nothing: its whole part does not fit

#include <optional>
#include <string>

namespace zevivad {

std::string decimalProduct(const std::string& a, const std::string& b);
std::optional<std::string> fittedDecimal(const std::string& value, int width);

// A decimal text of a double: its exact binary value written out, as many
// digits as it has ("0.1" -> "0.1000000000000000055511151231257827...").
std::string exactDecimal(double x);

}  // namespace zevivad
