#include "numeric/free_number.h"

#include <cstring>

#include "numeric/ascii_digits.h"
#include "numeric/decimal16.h"

namespace zevivad {

void formatFreeNumberField(double x, char* field) {
  const Decimal16 d = toDecimal16(x);
  // The 16 digits of s and the zeros the widest form puts after them.
  char digits[32];
  std::memcpy(digits, d.digits, 16);
  store8(digits + 16, kZeroBytes);
  store8(digits + 24, kZeroBytes);
  // Built with whole words stored over each other, a word beyond the field
  // to spare.
  char text[40];
  store8(text, kBlankBytes);
  const int e = d.exponent;
  if (x != 0.0 && e >= 1 && e <= 7) {
    std::memcpy(text + 8 - e, digits, 16);  // the e digits before the point end in column 8
    std::memcpy(text + 9, digits + e, 16);  // the 15 after it fill columns 10 to 24
    text[8] = '.';
    if (d.negative) text[7 - e] = '-';
  } else {
    std::memcpy(text + 4, digits + 1, 16);  // 15 digits in columns 5 to 19
    text[2] = digits[0];
    text[3] = '.';
    if (d.negative) text[1] = '-';
    int shown = x == 0.0 ? 0 : e - 1;
    text[19] = 'E';
    text[20] = shown < 0 ? '-' : '+';
    if (shown < 0) shown = -shown;
    text[21] = static_cast<char>('0' + shown / 100);
    text[22] = static_cast<char>('0' + shown / 10 % 10);
    text[23] = static_cast<char>('0' + shown % 10);
  }
  std::memcpy(field, text, 24);
}

int formatFreeNumber(double x, char* out) {
  char field[24];
  formatFreeNumberField(x, field);
  int blanks = 0;
  while (field[blanks] == ' ') ++blanks;
  std::memcpy(out, field + blanks, static_cast<std::size_t>(24 - blanks));
  return 24 - blanks;
}

void appendFreeNumber(std::string& out, double x) {
  char text[24];
  out.append(text, static_cast<std::size_t>(formatFreeNumber(x, text)));
}

}  // namespace zevivad
