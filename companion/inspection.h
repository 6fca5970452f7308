#pragma once
// A deck read the way the program reads it, field by field: where each
// field stood, the characters it took and the value it gave, the text of
// each card that is never read, and how the reading ended.

#include <optional>
#include <string>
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

}  // namespace zevivad
