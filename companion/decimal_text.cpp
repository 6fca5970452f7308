#include "companion/decimal_text.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace zevivad {
namespace {

// A decimal text as its digits and the count of them after the point.
struct Digits {
  bool negative = false;
  std::string digits;  // most significant first, no point
  int scale = 0;
};

Digits digitsOf(const std::string& text) {
  Digits d;
  bool point = false;
  for (char c : text) {
    if (c == '-') d.negative = true;
    else if (c == '.') point = true;
    else if (c >= '0' && c <= '9') {
      d.digits += c;
      if (point) ++d.scale;
    }
  }
  if (d.digits.empty()) d.digits.assign(1, '0');
  return d;
}

std::string textOf(const Digits& d) {
  const auto scale = static_cast<std::size_t>(d.scale);
  std::string digits = d.digits;
  if (digits.size() <= scale) digits.insert(0, scale + 1 - digits.size(), '0');
  std::string whole = digits.substr(0, digits.size() - scale);
  whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size() - 1));  // one digit at least
  const std::string text = scale > 0 ? whole + "." + digits.substr(digits.size() - scale) : whole;
  const bool zero = text.find_first_not_of("0.") == std::string::npos;
  return (d.negative && !zero ? "-" : "") + text;
}

}  // namespace

std::string decimalProduct(const std::string& a, const std::string& b) {
  const Digits x = digitsOf(a), y = digitsOf(b);
  std::vector<int> product(x.digits.size() + y.digits.size(), 0);
  for (std::size_t i = x.digits.size(); i-- > 0;)
    for (std::size_t j = y.digits.size(); j-- > 0;) product[i + j + 1] += (x.digits[i] - '0') * (y.digits[j] - '0');
  for (std::size_t k = product.size(); k-- > 1;) {
    product[k - 1] += product[k] / 10;
    product[k] %= 10;
  }
  Digits p;
  p.negative = x.negative != y.negative;
  p.scale = x.scale + y.scale;
  for (int digit : product) p.digits += static_cast<char>('0' + digit);
  return textOf(p);
}

std::optional<std::string> fittedDecimal(const std::string& value, int width) {
  Digits d = digitsOf(value);
  const std::string exact = textOf(d);
  const std::size_t point = exact.find('.');
  const int whole = static_cast<int>(point == std::string::npos ? exact.size() : point);  // sign included
  const int room = width - whole - 1;  // decimals after the point
  if (room < 0) return std::nullopt;
  if (d.scale > room) {
    // Half away from zero: the first digit dropped decides.
    const std::size_t keep = d.digits.size() - static_cast<std::size_t>(d.scale - room);
    const bool up = d.digits[keep] >= '5';
    d.digits.erase(keep);
    d.scale = room;
    std::size_t k = d.digits.size();
    while (up) {
      if (k == 0) {
        d.digits.insert(d.digits.begin(), '1');
        break;
      }
      --k;
      if (d.digits[k] != '9') {
        ++d.digits[k];
        break;
      }
      d.digits[k] = '0';
    }
  }
  std::string text = textOf(d);
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
  }
  // The point the field needs, written or still to be added.
  const int length = static_cast<int>(text.size()) + (text.find('.') != std::string::npos ? 0 : 1);
  if (length > width) return std::nullopt;
  return text;
}


std::string exactDecimal(double x) {
  // A double's expansion ends within 1074 digits after the point; %.1100f
  // writes it exactly, and the zeros after it are dropped.
  std::vector<char> text(1500);
  const int n = std::snprintf(text.data(), text.size(), "%.1100f", x);
  std::string s(text.data(), static_cast<std::size_t>(std::max(n, 0)));
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  return s;
}

}  // namespace zevivad
