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
  // In 128 bits only while the count needs them: a range's values are
  // nearly always within 64, where a division is a multiplication.
  auto more = [&](auto& u) { return u > 0 || static_cast<int>(reversed.size()) <= scale; };
  while (units > UINT64_MAX && more(units)) {
    reversed.push_back(static_cast<char>('0' + static_cast<int>(units % 10)));
    units /= 10;
  }
  std::uint64_t small = static_cast<std::uint64_t>(units);
  do {
    reversed.push_back(static_cast<char>('0' + static_cast<int>(small % 10)));
    small /= 10;
  } while (more(small));
  std::string text;
  if (negative) text.push_back('-');
  for (std::size_t i = reversed.size(); i-- > 0;) {
    text.push_back(reversed[i]);
    if (scale > 0 && i == static_cast<std::size_t>(scale)) text.push_back('.');
  }
  return text;
}

}  // namespace

const StudyScale kStudyScales[4] = {
    {"xL", "a factor on the lengths: LWL, LPP, LCB, AW, VOL"},
    {"xB", "a factor on the breadth: B, AM, AT, ABT, AW, VOL"},
    {"xT", "a factor on the draughts: TF, TA, hB, AM, AT, ABT, VOL"},
    {"PD", "the pitch ratio: P = PD x D"}};

const DeckField* sweepField(const std::string& symbol) {
  const DeckField* f = deckField(symbol);
  return f != nullptr && f->card <= 6 && f->edit != FieldEdit::Text ? f : nullptr;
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
  if (out.name == "PD") {
    scaling = true;  // no field list to read from the name
    out.pitchRatio = true;
    out.fields.push_back(sweepField("P"));
  }
  for (const auto& s : kScales) {
    if (out.name != s.name) continue;
    scaling = true;
    out.scale = s.axis;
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
    const int scale = std::max({from->scale, to->scale, step->scale});
    const __int128 a = scaled(*from, scale), b = scaled(*to, scale), s = scaled(*step, scale);
    if (s <= 0) return "the step of " + out.name + " must be above 0";
    if (a > b) return "FROM is above TO in " + out.name;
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
      if (!(std::strtod(v.c_str(), nullptr) > 0))
        return std::string(out.pitchRatio ? "the pitch ratio " : "the factor ") + v + " of " + out.name +
               " is not above 0";
  }
  for (const DeckField* f : out.fields) {
    if (f->edit != FieldEdit::Integer) continue;
    for (const std::string& v : out.values)
      if (v.find('.') != std::string::npos) return std::string(f->symbol) + " is an integer field; '" + v + "' is not a whole number";
  }
  return std::nullopt;
}

}  // namespace zevivad
