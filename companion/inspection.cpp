#include "companion/inspection.h"

#include "deck/deck_loading.h"

namespace zevivad {
namespace {

class Recorder : public DeckReadListener {
 public:
  explicit Recorder(Inspection& inspection) : inspection_(inspection) {}
  void fieldRead(const DeckField& field, const FieldSpan& span, const InputDeck& soFar) override {
    FieldRecord record;
    record.field = &field;
    record.span = span;
    if (field.edit == FieldEdit::Text) record.text = soFar.*field.text;
    else if (field.edit == FieldEdit::Integer) record.real = soFar.*field.integer;
    else record.real = realValue(soFar, field);
    inspection_.fields.push_back(std::move(record));
  }
  void cardEnded(int card, const std::string& rest) override { inspection_.cards.push_back({card, rest}); }

 private:
  Inspection& inspection_;
};

}  // namespace

Inspection inspectDeck(FileSystem& files, const std::string& name) {
  Inspection inspection;
  Recorder recorder(inspection);
  DeckReadResult read = loadDeck(files, name, &recorder);
  if (auto* failure = std::get_if<Failure>(&read)) {
    ReadThroughFailure f{failureCodeText(failure->code), 0, 0, 0, failureReport(*failure), exitStatusOf(failure->code)};
    if (failure->code == FailureCode::F6501 || failure->code == FailureCode::F6502) {
      // The card that is missing: the one after the last card read.
      f.card = inspection.cards.empty() ? 1 : inspection.cards.back().card + 1;
    } else if (!inspection.fields.empty()) {
      // The field that could not be converted (a file that cannot be
      // opened has none).
      FieldRecord& last = inspection.fields.back();
      last.failed = true;
      f.card = last.field->card;
      f.first = last.span.first;
      f.last = last.span.last;
    }
    inspection.failure = f;
  } else if (auto* deckError = std::get_if<DeckError>(&read)) {
    std::string message = deckErrorMessage(*deckError);
    inspection.failure = ReadThroughFailure{"IJ", 7, 1, 2, message.substr(1), 0};
  } else {
    inspection.completed = std::get<InputDeck>(std::move(read));
  }
  return inspection;
}

}  // namespace zevivad
