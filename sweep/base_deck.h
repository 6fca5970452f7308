#pragma once
// The deck a study varies: its text and where the program's reader finds
// each field of K1 to K6. A variant's deck is the base deck with the
// characters the reader took for each varied field replaced by the value,
// right-justified, with a decimal point in a real field; nothing else of the
// deck changes. A field after the end of its line gets the blanks it needs.

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "deck/deck_catalogue.h"
#include "deck/record_reader.h"

namespace zevivad {

using FieldSetting = std::pair<const DeckField*, std::string>;  // the field and its value, a decimal text

// The most a study's base deck may hold: far more than nine cards with long
// comments after them, and a bound for a device given as the deck
// (/dev/zero).
inline constexpr std::size_t kMaxBaseDeckBytes = std::size_t{256} << 20;

// Where a field is on the cards, for a message: "B (K3, columns 21-30)".
std::string fieldWhere(const DeckField& field);

// The message for a name that is no field: "no field BEAM on K1 to K9".
std::string noFieldMessage(const std::string& symbol);

class BaseDeck {
 public:
  // The deck read as the program reads it; the report that ends the
  // program's run when it cannot be read through.
  static std::optional<BaseDeck> read(const std::string& path, std::string* failure);
  // The same of a deck's text, named as a file would be.
  static std::optional<BaseDeck> parse(const std::string& text, const std::string& name, std::string* failure);
  // A deck to type into, as far as it can be read: every field of K1 to K9
  // where the reader finds it, one it never reaches (after a field it
  // cannot read, a diagram point beyond IJ) at its catalogue columns. Only
  // typedText and withTexts apply.
  static BaseDeck forTyping(const std::string& text, const std::string& name);

  // The text a value takes in the field (a point added in a real field), or
  // nothing and a message when it does not fit or does not read back as
  // that value.
  std::optional<std::string> fieldText(const DeckField& field, const std::string& value, std::string* error) const;

  // The variant's deck; every value must have passed fieldText.
  std::string variant(const std::vector<FieldSetting>& settings) const;
  // The characters as a person types them into the field, right-justified
  // in its columns (a title left-justified) and nothing added (a real typed
  // "1025" stays without its point, for the reader to take as the field's
  // edit has it), or nothing and a message when they do not fit.
  //   typedText(rho, "1025")          -> "      1025"
  //   typedText(objectTitle, "BROD")  -> "BROD" and 26 blanks
  std::optional<std::string> typedText(const DeckField& field, const std::string& characters,
                                       std::string* error) const;
  // The characters of a value typed into a form, as a study writes a
  // value: a decimal point added to a whole number in a real field, all
  // else as typed (for the reader's finding):
  //   valueCharacters(B, "33")     -> "33."
  //   valueCharacters(B, "33.5")   -> "33.5"
  //   valueCharacters(IJ, "9")     -> "9"
  //   valueCharacters(rho, "1,025") -> "1,025"
  static std::string valueCharacters(const DeckField& field, const std::string& characters);
  // The deck with each field's characters replaced by the text, which fills
  // its columns (fieldText's or typedText's).
  std::string withTexts(const std::vector<FieldSetting>& texts) const;

  const InputDeck& completed() const { return completed_; }
  // The characters the field may take in a variant.
  int widthOf(const DeckField& field) const;
  // The field's value in the base deck as the shortest decimal text that
  // reads back to it: "42640", "313.6".
  std::string valueText(const DeckField& field) const;

 private:
  void place(const std::string& deck, const std::vector<std::pair<const DeckField*, FieldSpan>>& spans, int lastCard);

  struct Place {
    int column = 0;  // where the value's characters begin, from 1
    int width = 0;   // how many characters it may take
  };
  std::vector<std::string> lines_;     // each with its line end
  std::map<const DeckField*, Place> places_;
  InputDeck completed_;
};

}  // namespace zevivad
