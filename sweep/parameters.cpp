/*
 * Turns the text of a parameter into fields and decimal values, and does arithmetic on decimal
 * texts without going through binary. Ranges are read as integers over a common power of ten,
 * stepped there and written back, so their values share one number of decimals. Products and
 * rounding to a field width work on digit strings instead, which set no limit on the number of
 * digits.
 */
#include "sweep/parameters.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace zevivad {
namespace {

// A decimal number as an integer count of units of 10^-scale.
struct Decimal {
  __int128 units = 0;
  int scale = 0;
};

std::optional<Decimal> parseDecimal(const std::string& text) {
  if (!isDecimal(text)) return std::nullopt;
  Decimal d;
  bool negative = false, point = false;
  int digits = 0;
  for (char c : text) {
    if (c == '-') negative = true;
    else if (c == '.') point = true;
    else if (c >= '0' && c <= '9') {
      // Leading zeros count too. Thirty digits stay below 10^30, which __int128 holds (up to about
      // 1.7 x 10^38).
      if (++digits > 30) return std::nullopt;
      d.units = d.units * 10 + (c - '0');
      if (point) ++d.scale;
    }
  }
  if (negative) d.units = -d.units;
  return d;
}

// Raises d to more decimals without changing its value: 5 at scale 0 becomes 50 at scale 1. scale
// must not be below d.scale, or the units come back unchanged.
__int128 scaled(const Decimal& d, int scale) {
  __int128 u = d.units;
  for (int s = d.scale; s < scale; ++s) u *= 10;
  return u;
}

std::string format(__int128 units, int scale) {
  const bool negative = units < 0;
  if (negative) units = -units;
  std::string reversed;  // the digits, last first
  // Goes on past the last digit until one stands before the point: 5 units at scale 2 give 0.05.
  do {
    reversed.push_back(static_cast<char>('0' + static_cast<int>(units % 10)));
    units /= 10;
  } while (units > 0 || static_cast<int>(reversed.size()) <= scale);
  std::string text;
  if (negative) text.push_back('-');
  for (std::size_t i = reversed.size(); i-- > 0;) {
    text.push_back(reversed[i]);
    if (scale > 0 && i == static_cast<std::size_t>(scale)) text.push_back('.');
  }
  return text;
}

}  // namespace

const DeckField* sweepField(const std::string& symbol) {
  for (const DeckField& f : deckCatalogue())
    if (f.card <= 6 && f.edit != FieldEdit::Text && symbol == f.symbol) return &f;
  return nullptr;
}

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
  // A zero loses its sign: "-0.00" comes out as "0.00".
  const bool zero = text.find_first_not_of("0.") == std::string::npos;
  return (d.negative && !zero ? "-" : "") + text;
}

}  // namespace

// Long multiplication on the digits; the decimals of the factors add up and trailing zeros stay.
// 1.5 x 0.2 multiplies 15 by 02 to 0030 at scale 2, which is 0.30.
std::string decimalProduct(const std::string& a, const std::string& b) {
  const Digits x = digitsOf(a), y = digitsOf(b);
  std::vector<int> product(x.digits.size() + y.digits.size(), 0);
  for (std::size_t i = x.digits.size(); i-- > 0;)
    for (std::size_t j = y.digits.size(); j-- > 0;) product[i + j + 1] += (x.digits[i] - '0') * (y.digits[j] - '0');
  // Carries run from the last place up. The first cell needs none, as m digits times n digits give
  // at most m + n.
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

// Rounds value to the decimals that width leaves after sign, whole digits and point; nothing when
// it cannot fit. 12.345 in width 5 has room for 2 decimals and gives 12.35. Trailing zeros go but
// the point stays: 10.0 becomes "10.".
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
      // The digits kept were all 9, or none was kept: 9.96 in width 3 goes from 99 to 00 and then
      // 100, at scale 1 10.0.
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
  const int length = static_cast<int>(text.size()) + (text.back() == '.' || text.find('.') != std::string::npos ? 0 : 1);
  // Rounding can add a whole digit: 9.7 in width 2 becomes 10, which with its point takes 3.
  if (length > width) return std::nullopt;
  return text;
}

// One digit on either side of the point is enough, so "5." and ".5" pass, while "", "+" and "." do
// not; blanks and exponents are refused.
bool isDecimal(const std::string& text) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  bool digits = false, point = false;
  for (; i < text.size(); ++i) {
    if (text[i] >= '0' && text[i] <= '9') digits = true;
    else if (text[i] == '.' && !point) point = true;
    else return false;
  }
  return digits;
}

// Fields are settled first, then values, then the checks that need both. out is appended to, so it
// must come in empty; after a message it may be partly filled.
std::optional<std::string> parseParameter(const std::string& text, Parameter& out) {
  const std::size_t eq = text.find('=');
  if (eq == std::string::npos || eq == 0) return "parameter '" + text + "' is not NAME=FROM:TO:STEP or NAME=v1,v2,...";
  out.name = text.substr(0, eq);
  const std::string values = text.substr(eq + 1);
  static const struct {
    const char* name;
    char axis;
    const char* fields[7];
  } kScales[] = {{"xL", 'L', {"LWL", "LPP", "LCB", "AW", "VOL"}},
                 {"xB", 'B', {"B", "AM", "AT", "ABT", "AW", "VOL"}},
                 {"xT", 'T', {"TF", "TA", "hB", "AM", "AT", "ABT", "VOL"}}};
  bool scaling = false;
  for (const auto& s : kScales) {
    if (out.name != s.name) continue;
    scaling = true;
    out.scale = s.axis;
    // Unused places of the array are null. A symbol listed must be one sweepField finds, as its
    // result goes in unchecked and is dereferenced by the integer check below.
    for (const char* symbol : s.fields)
      if (symbol != nullptr) out.fields.push_back(sweepField(symbol));
  }
  for (std::size_t begin = 0; !scaling;) {
    const std::size_t plus = out.name.find('+', begin);
    const std::string symbol = out.name.substr(begin, plus - begin);
    const DeckField* field = sweepField(symbol);
    if (field == nullptr) return "'" + symbol + "' is not a numeric field of K1 to K6 nor xL, xB or xT";
    for (const DeckField* f : out.fields)
      if (f == field) return "'" + symbol + "' is named twice in " + out.name;
    out.fields.push_back(field);
    if (plus == std::string::npos) break;
    begin = plus + 1;
  }
  if (values.find(':') != std::string::npos) {
    std::vector<std::string> parts;
    for (std::size_t begin = 0;;) {
      const std::size_t colon = values.find(':', begin);
      parts.push_back(values.substr(begin, colon - begin));
      if (colon == std::string::npos) break;
      begin = colon + 1;
    }
    if (parts.size() != 3) return "range '" + values + "' of " + out.name + " is not FROM:TO:STEP";
    auto from = parseDecimal(parts[0]), to = parseDecimal(parts[1]), step = parseDecimal(parts[2]);
    if (!from || !to || !step) return "range '" + values + "' of " + out.name + " holds something that is not a number";
    // All three go to the largest scale: 4.2:5.0:0.3 steps 42, 45, 48 at scale 1 and stops, as 51
    // is above 50.
    const int scale = std::max({from->scale, to->scale, step->scale});
    const __int128 a = scaled(*from, scale), b = scaled(*to, scale), s = scaled(*step, scale);
    // Has to come before the division and the loop, which a step of 0 would break.
    if (s <= 0) return "the step of " + out.name + " must be above 0";
    if (a > b) return "FROM is above TO in " + out.name;
    // The quotient is one less than the number of values, so exactly a million still pass.
    if ((b - a) / s >= 1000000) return "range '" + values + "' of " + out.name + " has more than a million values";
    for (__int128 v = a; v <= b; v += s) out.values.push_back(format(v, scale));
  } else {
    for (std::size_t begin = 0;;) {
      const std::size_t comma = values.find(',', begin);
      const std::string v = values.substr(begin, comma - begin);
      if (!isDecimal(v)) return "value '" + v + "' of " + out.name + " is not a number";
      out.values.push_back(v);
      if (comma == std::string::npos) break;
      begin = comma + 1;
    }
  }
  if (scaling) {
    for (const std::string& v : out.values)
      if (!(std::strtod(v.c_str(), nullptr) > 0)) return "the factor " + v + " of " + out.name + " is not above 0";
  }
  // The text decides, not the value: "3.0" is refused, and so is 2:4:1.0, whose values are written
  // 2.0, 3.0, 4.0.
  for (const DeckField* f : out.fields) {
    if (f->edit != FieldEdit::Integer) continue;
    for (const std::string& v : out.values)
      if (v.find('.') != std::string::npos) return std::string(f->symbol) + " is an integer field; '" + v + "' is not a whole number";
  }
  return std::nullopt;
}

}  // namespace zevivad
