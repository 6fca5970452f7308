/*
 * Turns raw bytes into UTF-8 text and back, with ISO-8859-2 for bytes that are not valid UTF-8.
 * sequenceAt is the single test of validity: utf8Text, isUtf8 and latin2Bytes step through their
 * input by the length it returns, and 0 means the byte at that place starts no valid sequence. In
 * the other direction kLatin2 is searched backwards, so one table serves both ways and they cannot
 * disagree.
 */
#include "companion/text_encoding.h"

#include <cstdint>

namespace zevivad {
namespace {

// ISO-8859-2 from 0xA0 to 0xFF; below 0xA0 a byte is its own code point.
constexpr std::uint16_t kLatin2[96] = {
    0x00A0, 0x0104, 0x02D8, 0x0141, 0x00A4, 0x013D, 0x015A, 0x00A7,
    0x00A8, 0x0160, 0x015E, 0x0164, 0x0179, 0x00AD, 0x017D, 0x017B,
    0x00B0, 0x0105, 0x02DB, 0x0142, 0x00B4, 0x013E, 0x015B, 0x02C7,
    0x00B8, 0x0161, 0x015F, 0x0165, 0x017A, 0x02DD, 0x017E, 0x017C,
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

// The character of a byte in ISO-8859-2.
std::uint32_t latin2Code(unsigned char b) { return b < 0xA0 ? b : kLatin2[b - 0xA0]; }

// The length of the valid UTF-8 sequence at text[i], or 0.
std::size_t sequenceAt(std::string_view text, std::size_t i) {
  // Where char is signed, 0xE8 would come out negative and pass the test below 0x80.
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char b = byte(i);
  std::size_t length = 0;
  std::uint32_t least = 0;
  std::uint32_t code = 0;
  if (b < 0x80) return 1;
  // least is the smallest code point that needs this length; a smaller result is an overlong form,
  // as C0 80, which decodes to 0.
  if ((b & 0xE0) == 0xC0) length = 2, least = 0x80, code = b & 0x1F;
  else if ((b & 0xF0) == 0xE0) length = 3, least = 0x800, code = b & 0x0F;
  else if ((b & 0xF8) == 0xF0) length = 4, least = 0x10000, code = b & 0x07;
  else return 0;
  // A sequence cut off by the end of the text is refused here, before the loop reads its later
  // bytes.
  if (i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(i + k) & 0x3F);
  }
  // Not overlong, no surrogate, within Unicode.
  if (code < least || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return 0;
  return length;
}

}  // namespace

void appendUtf8(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    // Three bytes are the most written, so code must stay below 0x10000; the largest value in
    // kLatin2 is 0x02DD.
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

std::string utf8Text(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    if (const std::size_t n = sequenceAt(bytes, i)) {
      out.append(bytes.substr(i, n));
      i += n;
      continue;
    }
    // Only this one byte is consumed, so a valid sequence starting right after it is still
    // recognised.
    const unsigned char b = static_cast<unsigned char>(bytes[i++]);
    appendUtf8(out, latin2Code(b));
  }
  return out;
}

std::string latin2Text(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) appendUtf8(out, latin2Code(static_cast<unsigned char>(c)));
  return out;
}

bool isUtf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t n = sequenceAt(bytes, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::optional<std::string> latin2Bytes(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const std::size_t n = sequenceAt(utf8, i);
    if (n == 0) return std::nullopt;
    std::uint32_t code = static_cast<unsigned char>(utf8[i]);
    if (n > 1) {
      // Keeps the payload bits of the lead byte: 0x1F for n = 2, 0x0F for 3, 0x07 for 4.
      code &= 0xFF >> (n + 1);
      for (std::size_t k = 1; k < n; ++k) code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    }
    i += n;
    if (code < 0xA0) {
      out += static_cast<char>(code);
      continue;
    }
    int byte = -1;
    // U+010D is found at k = 72, which gives byte 0xE8.
    for (int k = 0; k < 96; ++k)
      if (kLatin2[k] == code) byte = 0xA0 + k;
    if (byte < 0) return std::nullopt;
    out += static_cast<char>(byte);
  }
  return out;
}

std::string deckTextOf(std::string_view bytes, bool* latin2) {
  *latin2 = !isUtf8(bytes);
  return *latin2 ? latin2Text(bytes) : std::string(bytes);
}

}  // namespace zevivad
