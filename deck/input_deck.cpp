#include "deck/input_deck.h"

#include "deck/deck_catalogue.h"
#include "numeric/single_precision.h"

namespace zevivad {
namespace {

FailureCode codeOf(FieldError error) {
  switch (error) {
    case FieldError::InvalidRealCharacter: return FailureCode::F6103;
    case FieldError::SecondDecimalPoint: return FailureCode::F6102;
    case FieldError::RealTooLarge: return FailureCode::F6104;
    case FieldError::InvalidIntegerCharacter: return FailureCode::F6101;
    case FieldError::IntegerOutOfRange: return FailureCode::F6100;
  }
  return FailureCode::F6103;
}

// One card: beginRecord, fields in column order, endRecord. The first
// failure is kept; the fields after it are not read.
class CardReader {
 public:
  CardReader(RecordReader& reader, const std::string& deckName, DeckReadListener* listener)
      : reader_(reader), deckName_(deckName), listener_(listener) {
    reader_.traceFields(listener != nullptr);
  }

  bool begin() {
    if (failure_) return false;
    if (!reader_.beginRecord()) {
      fail(reader_.readFailed() ? FailureCode::F6502 : FailureCode::F6501);
      return false;
    }
    return true;
  }

  void read(InputDeck& deck, const DeckField& field) {
    if (failure_) return;
    switch (field.edit) {
      case FieldEdit::Text:
        deck.*field.text = reader_.readTextField(field.width);
        break;
      case FieldEdit::Integer: {
        auto value = reader_.readIntegerField(field.width);
        if (value.error) fail(codeOf(*value.error));
        else deck.*field.integer = value.value;
        break;
      }
      case FieldEdit::Real: {
        auto value = reader_.readRealField(field.width, field.decimals);
        if (value.error) fail(codeOf(*value.error));
        else realValue(deck, field) = value.value;
        break;
      }
    }
    if (listener_ != nullptr) listener_->fieldRead(field, reader_.lastField(), deck);
  }

  void end(int card) {
    if (!failure_) {
      if (listener_ != nullptr) {
        std::string rest;
        reader_.endRecord(&rest);
        listener_->cardEnded(card, rest);
      } else {
        reader_.endRecord();
      }
    }
    if (!failure_ && reader_.readFailed()) fail(FailureCode::F6502);
  }

  const MaybeFailure& failure() const { return failure_; }

 private:
  void fail(FailureCode code) { failure_ = Failure::file(code, Statement::Read, deckName_); }

  RecordReader& reader_;
  const std::string& deckName_;
  DeckReadListener* listener_;
  MaybeFailure failure_;
};

// The catalogue's fields of one card that a deck with IJ points reads: on
// K7 the advance ratios only when IJ is in range, on K8 and K9 the first IJ
// points.
bool isRead(const DeckField& field, const InputDeck& deck) {
  if (!field.isDiagramPoint()) return true;
  return deck.IJ >= 1 && deck.IJ <= kMaxDiagramPoints && field.index < deck.IJ;
}

}  // namespace

const char* deckErrorMessage(DeckError error) {
  return error.kind == DeckError::Kind::TooFewPoints ? " GRESKA NA KARTICI K7 : IJ < 1"
                                                     : " GRESKA NA KARTICI K7 : IJ > 13";
}

DeckReadResult readInputDeck(RecordReader& reader, const std::string& deckName, DeckReadListener* listener) {
  InputDeck deck;
  CardReader card(reader, deckName, listener);
  const auto& catalogue = deckCatalogue();
  std::size_t next = 0;
  for (int k = 1; k <= 9; ++k) {
    if (k == 8) {
      // The number of points is checked before K8 and K9 are read.
      if (card.failure()) return *card.failure();
      if (deck.IJ < 1) return DeckError{DeckError::Kind::TooFewPoints};
      if (deck.IJ > kMaxDiagramPoints) return DeckError{DeckError::Kind::TooManyPoints};
    }
    const bool begun = card.begin();
    for (; next < catalogue.size() && catalogue[next].card == k; ++next) {
      if (begun && isRead(catalogue[next], deck)) card.read(deck, catalogue[next]);
    }
    if (begun) card.end(k);
  }
  if (card.failure()) return *card.failure();
  return deck;
}

void completeInputDeck(InputDeck& deck) {
  // Field by field as the catalogue says: a value of 0 or less replaced by
  // its default, then the unit as typed turned into the unit used.
  for (const DeckField& field : deckCatalogue()) {
    if (field.edit == FieldEdit::Integer) {
      std::int32_t& value = deck.*field.integer;
      if (field.notPositive == NotPositive::Default && value <= 0) value = static_cast<std::int32_t>(field.defaultValue);
    } else if (field.edit == FieldEdit::Real) {
      double& value = realValue(deck, field);
      if (field.notPositive == NotPositive::Default && !(value > 0.0)) value = sp(field.defaultValue);
      if (field.typedPerUsed != 1.0) value = value / field.typedPerUsed;
    }
  }
  // The polynomials' degree lies within what the diagram's points can fit.
  if (deck.fitDegree < 2) deck.fitDegree = 2;
  if (deck.fitDegree > deck.IJ - 1) deck.fitDegree = deck.IJ - 1;
}

}  // namespace zevivad
