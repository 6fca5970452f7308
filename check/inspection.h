#pragma once
// A deck read the way the program reads it, field by field: where each
// field stood, the characters it took and the value it gave, the text of
// each card that is never read, and how the reading ended.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "deck/deck_catalogue.h"
#include "deck/input_deck.h"
#include "deck/record_reader.h"
#include "files/platform.h"

namespace zevivad {

struct FieldRecord {
  const DeckField* field = nullptr;
  FieldSpan span;
  double real = 0;          // the value as read (real and integer fields)
  std::string text;         // the text as read (text fields)
  bool failed = false;      // the conversion failed here
};

struct CardRecord {
  int card = 0;
  std::string rest;         // the line after the card's last field read
};

// Why a deck cannot be read through.
struct ReadThroughFailure {
  std::string code;         // "F6103", "F6501", "IJ", ...
  int card = 0;             // 0 when the file itself is at fault
  int first = 0;
  int last = 0;
  std::string report;       // what zevivad prints: the failure report or the console message
  int exitStatus = 0;       // what zevivad ends with
};

struct Inspection {
  std::vector<FieldRecord> fields;
  std::vector<CardRecord> cards;
  std::optional<InputDeck> completed;  // after completeInputDeck
  std::optional<ReadThroughFailure> failure;
};

Inspection inspectDeck(FileSystem& files, const std::string& name);

// The inspection of a deck that differs from one already inspected only in
// the characters of some of its number fields, each of which the reader
// took whole (no comma, tab or line end in or after it on either deck):
// the reader's way through the deck is then the same, so only the changed
// fields are converted again and the deck completed anew, giving what
// inspectDeck gives. Nothing where that is not certain (the decks differ in
// length or anywhere else, a changed field is IJ or a text, a changed
// field cannot be converted, the reference did not read through): the
// deck is to be inspected whole. A study's variants differ from their
// base deck so.
std::optional<Inspection> inspectEditedDeck(const Inspection& reference, std::string_view referenceText,
                                            std::string_view text, const std::string& name);

// The reader's message of a failure report, or a refused deck's console
// message, trimmed:
//   "\r\nrun-time error F6103: READ(a.dat)\r\n- invalid character in a real field\r\n"
//     -> "invalid character in a real field"
//   " GRESKA NA KARTICI K7 : IJ > 13" -> "GRESKA NA KARTICI K7 : IJ > 13"
std::string readerMessage(const std::string& report);

// A deck that cannot be read through, told as the check tells it: the card,
// the columns and the field the reader was in (0 and empty where there is
// none), the reader's message, and both as one line:
//   "K3 21-30 (B): invalid character in a real field"
//   "K9 1-80: end of file encountered"     (a card that is missing)
struct UnreadableDeck {
  int card = 0, first = 0, last = 0;
  std::string field, reason, line;
};
UnreadableDeck unreadableDeck(const Inspection& inspection);

}  // namespace zevivad
