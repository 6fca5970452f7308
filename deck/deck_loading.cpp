/*
 * Opens the named deck, has readInputDeck parse it, and completes the result only when parsing
 * gave a deck; a DeckError or Failure is returned as it came.
 */
#include "deck/deck_loading.h"

#include "deck/record_reader.h"

namespace zevivad {

std::string typedDeckName(const std::string& name) {
  std::string typed = name.substr(0, 30);
  // A name of 8 characters gains 22 blanks here.
  typed.resize(30, ' ');
  return typed;
}

DeckReadResult loadDeck(FileSystem& files, const std::string& name, DeckReadListener* listener) {
  OpenError error{};
  std::unique_ptr<ByteSource> file = files.openForReading(name, &error);
  if (!file) {
    return Failure::open(error, name);
  }
  RecordReader cards(*file);
  DeckReadResult read = readInputDeck(cards, name, listener);
  if (auto* deck = std::get_if<InputDeck>(&read)) {
    deck->deckFileName = typedDeckName(name);
    completeInputDeck(*deck);
  }
  return read;
}

}  // namespace zevivad
