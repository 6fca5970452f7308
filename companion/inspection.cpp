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

std::string readerMessage(const std::string& report) {
  std::size_t at = report.find("\n- ");
  std::string reason = at == std::string::npos ? report : report.substr(at + 3);
  const std::size_t end = reason.find_first_of("\r\n");
  if (end != std::string::npos) reason.resize(end);
  const std::size_t first = reason.find_first_not_of(' ');
  const std::size_t last = reason.find_last_not_of(' ');
  return first == std::string::npos ? std::string() : reason.substr(first, last - first + 1);
}

UnreadableDeck unreadableDeck(const Inspection& in) {
  UnreadableDeck u;
  if (!in.failure) return u;
  const ReadThroughFailure& f = *in.failure;
  u.card = f.card, u.first = f.first, u.last = f.last;
  if (u.card != 0 && u.first == 0) u.first = 1, u.last = 80;  // a card that is missing
  for (const FieldRecord& r : in.fields)
    if (r.field->card == f.card && r.span.first <= f.first && f.first <= std::max(r.span.first, r.span.last))
      u.field = r.field->symbol;
  u.reason = readerMessage(f.report);
  if (u.card != 0) {
    u.line.append("K").append(std::to_string(u.card)).append(" ").append(std::to_string(u.first));
    u.line.append("-").append(std::to_string(u.last));
    if (!u.field.empty()) u.line.append(" (").append(u.field).append(")");
    u.line.append(": ");
  }
  u.line += u.reason;
  return u;
}

}  // namespace zevivad
