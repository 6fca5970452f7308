#pragma once
// A deck file read and completed the way the program reads it, for those
// that take a deck without the program's dialogue and files: open, cards K1
// to K9, the check of IJ, completeInputDeck.
//
//   loadDeck(files, "ship.dat") -> the completed deck, its deckFileName
//                                  "ship.dat" padded to 30 columns
//   a deck that is missing      -> Failure F6416 OPEN(ship.dat)
//   IJ = 0 on K7                -> DeckError TooFewPoints

#include <string>

#include "deck/input_deck.h"
#include "files/platform.h"

namespace zevivad {

// The deck name as the page headers print it: the first 30 characters,
// padded with blanks.
std::string typedDeckName(const std::string& name);

// listener, when given, is told of each field as it is read.
DeckReadResult loadDeck(FileSystem& files, const std::string& name, DeckReadListener* listener = nullptr);

}  // namespace zevivad
