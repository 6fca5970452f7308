#include "numeric/free_number.h"

#include <cstring>

#include "numeric/decimal16.h"

namespace zevivad {

int formatFreeNumber(double x, char* out) {
  const Decimal16 d = toDecimal16(x);
  // The significand padded with zeros to the 22 digits the widest form uses.
  char digits[24];
  std::memcpy(digits, d.digits, 16);
  std::memset(digits + d.length, '0', static_cast<std::size_t>(24 - d.length));
  int n = 0;
  if (d.negative) out[n++] = '-';
  const int e = d.exponent;
  if (x != 0.0 && e >= 1 && e <= 7) {
    std::memcpy(out + n, digits, static_cast<std::size_t>(e));
    n += e;
    out[n++] = '.';
    std::memcpy(out + n, digits + e, 15);
    return n + 15;
  }
  out[n++] = digits[0];
  out[n++] = '.';
  std::memcpy(out + n, digits + 1, 15);
  n += 15;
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
  char text[24];
  out.append(text, static_cast<std::size_t>(formatFreeNumber(x, text)));
}

}  // namespace zevivad
