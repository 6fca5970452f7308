/*
 * Writes a double as text: fixed form when one to seven digits stand before the point, otherwise
 * one digit and a three-digit exponent, with 15 digits after the point in both.
 */
#include "report/free_number.h"

#include "report/decimal16.h"

namespace zevivad {

int formatFreeNumber(double x, char* out) {
  Decimal16 d = toDecimal16(x);
  int n = 0;
  int next = 0;
  auto digit = [&]() { return next < d.length ? d.digits[next++] : '0'; };
  if (d.negative) out[n++] = '-';
  int e = d.exponent;
  if (x != 0.0 && e >= 1 && e <= 7) {
    for (int k = 0; k < e; ++k) out[n++] = digit();
    out[n++] = '.';
    for (int k = 0; k < 15; ++k) out[n++] = digit();
    return n;
  }
  out[n++] = digit();
  out[n++] = '.';
  for (int k = 0; k < 15; ++k) out[n++] = digit();
  int shown = x == 0.0 ? 0 : e - 1;
  out[n++] = 'E';
  out[n++] = shown < 0 ? '-' : '+';
  if (shown < 0) shown = -shown;
  out[n++] = static_cast<char>('0' + shown / 100);
  out[n++] = static_cast<char>('0' + shown / 10 % 10);
  out[n++] = static_cast<char>('0' + shown % 10);
  return n;
}

void appendFreeNumber(std::string& out, double x) {
  // The longest text fills it exactly: sign, seven digits, point and 15 digits make 24, and no
  // terminator is written.
  char text[24];
  out.append(text, static_cast<std::size_t>(formatFreeNumber(x, text)));
}

}  // namespace zevivad
