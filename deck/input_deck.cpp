#include "deck/input_deck.h"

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
  CardReader(RecordReader& reader, const std::string& deckName) : reader_(reader), deckName_(deckName) {}

  bool begin() {
    if (failure_) return false;
    if (!reader_.beginRecord()) {
      fail(reader_.readFailed() ? FailureCode::F6502 : FailureCode::F6501);
      return false;
    }
    return true;
  }

  void text(std::string& into, int width) {
    if (!failure_) into = reader_.readTextField(width);
  }

  void integer(std::int32_t& into, int width) {
    if (failure_) return;
    auto field = reader_.readIntegerField(width);
    if (field.error) fail(codeOf(*field.error));
    else into = field.value;
  }

  void real(double& into, int width, int decimals) {
    if (failure_) return;
    auto field = reader_.readRealField(width, decimals);
    if (field.error) fail(codeOf(*field.error));
    else into = field.value;
  }

  void end() {
    if (!failure_) reader_.endRecord();
    if (!failure_ && reader_.readFailed()) fail(FailureCode::F6502);
  }

  const Status& failure() const { return failure_; }

 private:
  void fail(FailureCode code) { failure_ = Failure::file(code, Statement::Read, deckName_); }

  RecordReader& reader_;
  const std::string& deckName_;
  Status failure_;
};

}  // namespace

const char* deckErrorMessage(DeckError error) {
  return error.kind == DeckError::Kind::TooFewPoints ? " GRESKA NA KARTICI K7 : IJ < 1"
                                                     : " GRESKA NA KARTICI K7 : IJ > 13";
}

DeckReadResult readInputDeck(RecordReader& reader, const std::string& deckName) {
  InputDeck deck;
  CardReader card(reader, deckName);

  // K1
  if (card.begin()) {
    card.text(deck.objectTitle, 30);
    card.text(deck.calculationTitle, 30);
    card.integer(deck.fitDegree, 10);
    card.end();
  }
  // K2
  if (card.begin()) {
    for (double* field : {&deck.rho, &deck.nu, &deck.p0, &deck.ks, &deck.V1, &deck.V2, &deck.dV})
      card.real(*field, 10, 4);
    card.end();
  }
  // K3
  if (card.begin()) {
    for (double* field : {&deck.LPP, &deck.LWL, &deck.B, &deck.TF, &deck.TA, &deck.LCB})
      card.real(*field, 10, 4);
    card.real(deck.VOL, 10, 2);
    card.real(deck.S, 10, 2);
    card.end();
  }
  // K4
  if (card.begin()) {
    for (double* field : {&deck.AM, &deck.AT, &deck.ABT, &deck.AW, &deck.hB, &deck.iE, &deck.Cstern, &deck.CA})
      card.real(*field, 10, 4);
    card.end();
  }
  // K5
  if (card.begin()) {
    for (int i = 0; i < 3; ++i) {
      card.real(deck.SAPPi[i], 10, 4);
      card.real(deck.k2i[i], 10, 4);
    }
    card.real(deck.dTH, 10, 4);
    card.real(deck.CBTO, 10, 4);
    card.end();
  }
  // K6
  if (card.begin()) {
    card.real(deck.Np, 5, 0);
    card.real(deck.Z, 5, 0);
    for (double* field : {&deck.D, &deck.hS, &deck.P, &deck.AEA0, &deck.c075, &deck.tc075, &deck.kprop})
      card.real(*field, 10, 4);
    card.end();
  }
  // K7: IJ, and the advance ratios only when IJ is in range.
  if (card.begin()) {
    card.integer(deck.IJ, 2);
    if (!card.failure() && deck.IJ >= 1 && deck.IJ <= kMaxDiagramPoints) {
      for (int i = 0; i < deck.IJ; ++i) card.real(deck.Jo[i], 6, 3);
    }
    card.end();
  }
  if (card.failure()) return *card.failure();

  if (deck.IJ < 1) return DeckError{DeckError::Kind::TooFewPoints};
  if (deck.IJ > kMaxDiagramPoints) return DeckError{DeckError::Kind::TooManyPoints};

  // K8 and K9: point 1 in F8.3, the others in F6.3.
  for (auto* values : {&deck.KTm, &deck.KQm10}) {
    if (card.begin()) {
      card.real((*values)[0], 8, 3);
      for (int i = 1; i < deck.IJ; ++i) card.real((*values)[i], 6, 3);
      card.end();
    }
  }
  if (card.failure()) return *card.failure();
  return deck;
}

void completeInputDeck(InputDeck& deck) {
  deck.CA = deck.CA / 1000.0;
  if (!(deck.rho > 0.0)) deck.rho = sp(1.025f);
  if (!(deck.nu > 0.0)) deck.nu = sp(1.1907f);
  deck.nu = deck.nu / 1000000.0;
  if (!(deck.p0 > 0.0)) deck.p0 = sp(99.047f);
  if (!(deck.kprop > 0.0)) deck.kprop = sp(0.03f);
  deck.kprop = deck.kprop / 1000.0;
  if (!(deck.ks > 0.0)) deck.ks = sp(0.15f);
  deck.ks = deck.ks / 1000.0;
  if (deck.fitDegree <= 0) deck.fitDegree = 4;
  if (deck.fitDegree < 2) deck.fitDegree = 2;
  if (deck.fitDegree > deck.IJ - 1) deck.fitDegree = deck.IJ - 1;
}

}  // namespace zevivad
