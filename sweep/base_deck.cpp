#include "sweep/base_deck.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

#include "sweep/parameters.h"
#include "deck/deck_loading.h"
#include "deck/input_deck.h"
#include "files/memory_platform.h"
#include "files/system_platform.h"
#include "numeric/floating_point.h"

namespace zevivad {
namespace {

class SpanRecorder : public DeckReadListener {
 public:
  void fieldRead(const DeckField& field, const FieldSpan& span, const InputDeck&) override {
    spans.emplace_back(&field, span);
  }
  void cardEnded(int, const std::string&) override {}
  std::vector<std::pair<const DeckField*, FieldSpan>> spans;
};

}  // namespace

std::optional<BaseDeck> BaseDeck::read(const std::string& path, std::string* failure) {
  // The text the variants are made of: the deck's bytes, all of them.
  SystemFileSystem files;
  OpenError openError{};
  std::unique_ptr<ByteSource> file = files.openForReading(path, &openError);
  if (!file) {
    *failure = failureReport(Failure::open(openError, path));
    return std::nullopt;
  }
  std::string deck;
  char buffer[1 << 16];
  long n = 0;
  while ((n = file->read(buffer, sizeof buffer)) > 0) {
    deck.append(buffer, static_cast<std::size_t>(n));
    if (deck.size() > kMaxBaseDeckBytes) {
      *failure = path + " is over " + std::to_string(kMaxBaseDeckBytes >> 20) + " MB, no deck of nine cards";
      return std::nullopt;
    }
  }
  if (n < 0) {
    *failure = failureReport(Failure::file(FailureCode::F6502, Statement::Read, path));
    return std::nullopt;
  }
  return parse(deck, path, failure);
}

std::optional<BaseDeck> BaseDeck::parse(const std::string& deck, const std::string& name, std::string* failure) {
  MemoryFileSystem files(name, deck);
  SpanRecorder recorder;
  DeckReadResult read = loadDeck(files, name, &recorder);
  if (auto* f = std::get_if<Failure>(&read)) {
    *failure = failureReport(*f);
    return std::nullopt;
  }
  if (auto* e = std::get_if<DeckError>(&read)) {
    *failure = std::string(deckErrorMessage(*e)).substr(1);
    return std::nullopt;
  }
  BaseDeck base;
  base.completed_ = std::get<InputDeck>(std::move(read));
  base.place(deck, recorder.spans, 6);
  return base;
}

std::string fieldWhere(const DeckField& field) {
  return std::string(field.symbol) + " (K" + std::to_string(field.card) + ", columns " + std::to_string(field.first) +
         "-" + std::to_string(field.last) + ")";
}

std::string noFieldMessage(const std::string& symbol) { return "no field " + symbol + " on K1 to K9"; }

BaseDeck BaseDeck::forTyping(const std::string& deck, const std::string& name) {
  MemoryFileSystem files(name, deck);
  SpanRecorder recorder;
  {
    // Only where the fields stand matters here: the completion's
    // arithmetic may fault without ending anything.
    const TrialComputation trial;
    (void)withoutFault([&] { (void)loadDeck(files, name, &recorder); });
  }
  BaseDeck base;
  base.place(deck, recorder.spans, 9);
  // A field the reading never reached (after a field it could not read, a
  // diagram point beyond IJ) at its columns in the catalogue.
  for (const DeckField& field : deckCatalogue())
    if (base.places_.find(&field) == base.places_.end()) base.places_[&field] = Place{field.first, field.width};
  return base;
}

void BaseDeck::place(const std::string& deck, const std::vector<std::pair<const DeckField*, FieldSpan>>& spans,
                     int lastCard) {
  for (std::size_t begin = 0; begin < deck.size();) {
    std::size_t end = deck.find('\n', begin);
    end = end == std::string::npos ? deck.size() : end + 1;
    lines_.push_back(deck.substr(begin, end - begin));
    begin = end;
  }
  // A field the line ended before begins where the line ended, after the
  // unread fields before it.
  const std::pair<const DeckField*, FieldSpan>* firstUnread = nullptr;
  for (const auto& entry : spans) {
    const auto& [field, span] = entry;
    if (field->card > lastCard) continue;
    if (firstUnread != nullptr && firstUnread->first->card != field->card) firstUnread = nullptr;
    Place place;
    if (span.lineEnd && span.raw.empty()) {
      if (firstUnread == nullptr) firstUnread = &entry;
      place.column = firstUnread->second.first + (field->first - firstUnread->first->first);
      place.width = field->width;
    } else {
      place.column = span.first;
      place.width = static_cast<int>(span.raw.size());
    }
    places_[field] = place;
  }
}

std::optional<std::string> BaseDeck::fieldText(const DeckField& field, const std::string& value,
                                               std::string* error) const {
  std::string text = value;
  if (field.edit == FieldEdit::Real && text.find('.') == std::string::npos) text += '.';
  const auto place = places_.find(&field);
  const int width = place == places_.end() ? 0 : place->second.width;
  if (static_cast<int>(text.size()) > width) {
    *error = "value " + value + " of " + field.symbol + " does not fit its " + std::to_string(width) +
             " columns on K" + std::to_string(field.card);
    return std::nullopt;
  }
  const std::string kept = keptNumericText(text);
  bool readsBack = false;
  if (field.edit == FieldEdit::Integer) {
    const FieldValue<std::int32_t> v = convertIntegerText(kept);
    readsBack = !v.error && std::to_string(v.value) == std::to_string(std::strtoll(value.c_str(), nullptr, 10));
  } else {
    const FieldValue<double> v = convertRealText(kept, field.decimals);
    readsBack = !v.error && v.value == std::strtod(value.c_str(), nullptr);
  }
  if (!readsBack) {
    *error = "value " + value + " of " + field.symbol + " does not read back as written";
    return std::nullopt;
  }
  return std::string(static_cast<std::size_t>(width) - text.size(), ' ') + text;
}

int BaseDeck::widthOf(const DeckField& field) const {
  const auto place = places_.find(&field);
  return place == places_.end() ? 0 : place->second.width;
}

std::string BaseDeck::valueText(const DeckField& field) const {
  char text[64];
  const double value = field.edit == FieldEdit::Integer ? completed_.*field.integer : realValue(completed_, field);
  return std::string(text, std::to_chars(text, text + sizeof text, value, std::chars_format::fixed).ptr);
}

std::string BaseDeck::variant(const std::vector<FieldSetting>& settings) const {
  std::vector<FieldSetting> texts;
  for (const auto& [field, value] : settings) {
    std::string error;
    texts.emplace_back(field, *fieldText(*field, value, &error));
  }
  return withTexts(texts);
}

std::optional<std::string> BaseDeck::typedText(const DeckField& field, const std::string& characters,
                                               std::string* error) const {
  const int width = widthOf(field);
  if (characters.find_first_of("\r\n") != std::string::npos) {
    *error = field.symbol + std::string(" takes no line end");
    return std::nullopt;
  }
  if (static_cast<int>(characters.size()) > width) {
    *error = "'" + characters + "' does not fit the " + std::to_string(width) + " columns of " + field.symbol +
             " on K" + std::to_string(field.card);
    return std::nullopt;
  }
  const std::string blanks(static_cast<std::size_t>(width) - characters.size(), ' ');
  return field.edit == FieldEdit::Text ? characters + blanks : blanks + characters;
}

std::string BaseDeck::withTexts(const std::vector<FieldSetting>& texts) const {
  std::vector<std::string> lines = lines_;
  std::size_t cards = 6;
  for (const auto& setting : texts) cards = std::max(cards, static_cast<std::size_t>(setting.first->card));
  while (lines.size() < cards) lines.push_back("\r\n");
  for (const auto& [field, text] : texts) {
    const Place& place = places_.at(field);
    std::string& line = lines[static_cast<std::size_t>(field->card - 1)];
    std::size_t body = line.find_first_of("\r\n");
    if (body == std::string::npos) body = line.size();
    std::string ending = line.substr(body);
    std::string content = line.substr(0, body);
    const std::size_t end = static_cast<std::size_t>(place.column - 1) + text.size();
    if (content.size() < end) content.resize(end, ' ');
    content.replace(static_cast<std::size_t>(place.column - 1), text.size(), text);
    line = content + ending;
  }
  std::string deck;
  for (const std::string& line : lines) deck += line;
  return deck;
}

std::string BaseDeck::valueCharacters(const DeckField& field, const std::string& characters) {
  if (field.edit != FieldEdit::Real) return characters;
  const std::size_t begin = characters.find_first_not_of(' ');
  const std::size_t end = characters.find_last_not_of(' ');
  if (begin == std::string::npos) return characters;
  const std::string value = characters.substr(begin, end - begin + 1);
  if (!isDecimal(value) || value.find('.') != std::string::npos) return characters;
  return value + ".";
}

}  // namespace zevivad
