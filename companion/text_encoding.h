#pragma once
// The bytes of a deck's texts (the two titles, a field's characters) and of
// file names as UTF-8, for JSON and the figures: a sequence that is valid
// UTF-8 as it is, every other byte as the character of ISO-8859-2, the
// Latin alphabet of the Croatian decks, with the same code. Nothing is lost.
//
//   utf8Text("BROD")          -> "BROD"
//   utf8Text("\xE8VOR")       -> "\u010DVOR"   ("č", as ISO-8859-2 has it)
//   utf8Text("\xC4\x8DVOR")   -> "\u010DVOR"   (UTF-8 already)

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zevivad {

std::string utf8Text(std::string_view bytes);

// Whether the bytes are valid UTF-8 (utf8Text leaves them as they are).
bool isUtf8(std::string_view bytes);

// Every byte as the ISO-8859-2 character of its code, UTF-8 or not: the
// text latin2Bytes turns back into the same bytes.
//   latin2Text("\xE8VOR") -> "\u010DVOR"
std::string latin2Text(std::string_view bytes);

// The ISO-8859-2 bytes of a UTF-8 text, for a deck that came as Latin-2
// bytes and was shown as UTF-8; nothing when a character has no byte there
// or the text is not UTF-8.
//   latin2Bytes("\u010DVOR") -> "\xE8VOR"
std::optional<std::string> latin2Bytes(std::string_view utf8);

// A deck's bytes as one text that gives them back: as they are when they
// are valid UTF-8, else every byte as its ISO-8859-2 letter (latin2Text),
// *latin2 then true, so that latin2Bytes turns the text into the bytes.
//   deckTextOf("BROD\r\n")   -> "BROD\r\n", latin2 false
//   deckTextOf("\xE8VOR")     -> "\u010DVOR", latin2 true
std::string deckTextOf(std::string_view bytes, bool* latin2);

// A code point below 0x10000 appended as UTF-8: 0x10D -> "\xC4\x8D".
void appendUtf8(std::string& out, std::uint32_t code);

}  // namespace zevivad
