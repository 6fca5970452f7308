#include "check/inspection.h"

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

namespace {

// Whether the reader took the field's characters whole: all of them there,
// none that ends a field early or stands for more than one column.
bool takenWhole(const FieldRecord& r) {
  const DeckField& f = *r.field;
  return !r.failed && !r.span.comma && !r.span.lineEnd && r.span.first == f.first &&
         r.span.last == f.first + f.width - 1 && static_cast<int>(r.span.raw.size()) == f.width &&
         r.span.raw.find_first_of(",\t\r\n") == std::string::npos;
}

// The deck as the reader leaves it, from the values it recorded, then
// named and completed as loadDeck does.
InputDeck deckOfRecords(const std::vector<FieldRecord>& fields, const std::string& name) {
  InputDeck deck;
  for (const FieldRecord& r : fields) {
    const DeckField& f = *r.field;
    if (f.edit == FieldEdit::Text) deck.*f.text = r.text;
    else if (f.edit == FieldEdit::Integer) deck.*f.integer = static_cast<std::int32_t>(r.real);
    else realValue(deck, f) = r.real;
  }
  deck.deckFileName = typedDeckName(name);
  completeInputDeck(deck);
  return deck;
}

}  // namespace

std::optional<Inspection> inspectEditedDeck(const Inspection& reference, std::string_view referenceText,
                                            std::string_view text, const std::string& name) {
  if (reference.failure || !reference.completed || text.size() != referenceText.size()) return std::nullopt;
  // Where each of the first nine lines (the cards) begins.
  std::size_t lineStart[10] = {};
  int lines = 0;
  for (std::size_t at = 0; lines < 9 && at <= referenceText.size();) {
    lineStart[lines++] = at;
    const std::size_t end = referenceText.find('\n', at);
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  const std::vector<FieldRecord>& fields = reference.fields;
  std::vector<bool> changed(fields.size(), false);
  std::size_t k = 0;  // the field of the last change: the next is likely in it or after it
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] == referenceText[at]) continue;
    // The card and column of the change, and the field that holds it.
    int card = 0;
    while (card < lines && lineStart[card] <= at) ++card;
    if (card == 0) return std::nullopt;
    const int column = static_cast<int>(at - lineStart[card - 1]) + 1;
    auto holds = [&](std::size_t i) {
      return fields[i].field->card == card && fields[i].span.first <= column && column <= fields[i].span.last;
    };
    if (k >= fields.size() || !holds(k)) {
      k = 0;
      while (k < fields.size() && !holds(k)) ++k;
    }
    if (k == fields.size() || !takenWhole(fields[k])) return std::nullopt;
    changed[k] = true;
  }
  Inspection edited = reference;
  for (std::size_t k = 0; k < edited.fields.size(); ++k) {
    if (!changed[k]) continue;
    FieldRecord& r = edited.fields[k];
    const DeckField& f = *r.field;
    if (f.edit == FieldEdit::Text || std::string_view(f.symbol) == "IJ") return std::nullopt;
    const std::size_t begin = lineStart[f.card - 1] + static_cast<std::size_t>(f.first - 1);
    std::string characters(text.substr(begin, static_cast<std::size_t>(f.width)));
    // Without a comma or a line end the reader takes all the characters
    // and converts what it keeps of them.
    if (characters.find_first_of(",\t\r\n") != std::string::npos) return std::nullopt;
    const std::string kept = keptNumericText(characters);
    if (f.edit == FieldEdit::Integer) {
      const FieldValue<std::int32_t> value = convertIntegerText(kept);
      if (value.error) return std::nullopt;
      r.real = value.value;
    } else {
      const FieldValue<double> value = convertRealText(kept, f.decimals);
      if (value.error) return std::nullopt;
      r.real = value.value;
    }
    r.span.raw = std::move(characters);
  }
  edited.completed = deckOfRecords(edited.fields, name);
  return edited;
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
