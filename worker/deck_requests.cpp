#include "worker/requests.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include <nlohmann/json.hpp>

#include "sweep/base_deck.h"
#include "sweep/best_variant.h"
#include "check/deck_check.h"
#include "cli/output.h"
#include "sweep/parameters.h"
#include "companion/prepared_deck.h"
#include "cli/program_end.h"
#include "sweep/study.h"
#include "companion/text_encoding.h"
#include "deck/input_deck.h"
#include "files/buffered_file.h"
#include "files/failure.h"
#include "files/memory_platform.h"
#include "files/system_platform.h"
#include "json/check_json.h"
#include "json/export_tables.h"
#include "json/failure_json.h"
#include "json/trace_json.h"
#include "numeric/floating_point.h"
#include "report/report_writer.h"
#include "report/speed_result_file.h"
#include "run/run_sequence.h"

#include "worker/answers.h"

namespace zevivad::work {
namespace {

// The deck read as a study's base: its fields' places.
std::optional<BaseDeck> baseOf(const WorkRequest& request, WorkAnswer* refusal) {
  std::string failure;
  auto base = BaseDeck::parse(request.deck, request.name, &failure);
  if (!base) *refusal = errorAnswer(400, "the deck cannot be read through: " + reportOnOneLine(failure));
  return base;
}

}  // namespace

WorkAnswer check(const WorkRequest& request) {
  MemoryFileSystem files(request.name, request.deck);
  Json j = checkJson(checkAsTheProgram(files, request.name));
  asUtf8(j);
  WorkAnswer answer;
  answer.body = j.dump(2) + "\n";
  return answer;
}

WorkAnswer edit(const WorkRequest& request, const Json& options) {
  const Json set = options.value("set", Json::object());
  if (!set.is_object()) return errorAnswer(400, "set takes an object of fields and their texts");
  if (options.value("typed", false)) {
    // The characters as typed, each in its field's columns: any field of
    // K1 to K9, in a deck read as far as it can be.
    const BaseDeck typing = BaseDeck::forTyping(request.deck, request.name);
    std::vector<FieldSetting> texts;
    for (const auto& [symbol, value] : set.items()) {
      const DeckField* field = deckField(symbol);
      if (!field) return errorAnswer(400, noFieldMessage(symbol));
      if (!value.is_string()) return errorAnswer(400, symbol + " takes a text");
      // Typed into a deck of Latin-2 bytes ({"latin2": true}), a text goes
      // in as Latin-2, one byte a letter, as the deck's own texts are.
      std::optional<std::string> characters = value.get<std::string>();
      if (options.value("latin2", false)) characters = latin2Bytes(*characters);
      if (!characters) return errorAnswer(400, symbol + ": a character that ISO-8859-2 has not");
      // {"values": true}: a number typed into a form is a value (33 is 33 m).
      if (options.value("values", false)) characters = BaseDeck::valueCharacters(*field, *characters);
      std::string error;
      auto text = typing.typedText(*field, *characters, &error);
      if (!text) return errorAnswer(400, error);
      texts.emplace_back(field, *text);
    }
    return deckAnswer(typing.withTexts(texts));
  }
  // Values as zevivad-sweep writes a variant's, the scales among them.
  WorkAnswer refusal;
  auto base = baseOf(request, &refusal);
  if (!base) return refusal;
  std::vector<std::string> settings;
  for (const auto& [symbol, value] : set.items())
    settings.push_back(symbol + "=" + (value.is_string() ? value.get<std::string>() : value.dump()));
  std::string error;
  auto deck = deckWithSettings(std::move(*base), settings, &error);
  if (!deck) return errorAnswer(400, error);
  return deckAnswer(*deck);
}

WorkAnswer studyCount(const WorkRequest& request, const Json& options) {
  WorkAnswer refusal;
  auto base = baseOf(request, &refusal);
  if (!base) return refusal;
  const Json params = options.value("params", Json::array());
  if (!params.is_array() || params.empty()) return errorAnswer(400, "params takes a list such as [\"B=31:33:0.5\"]");
  std::vector<std::string> texts;
  for (const Json& text : params) {
    if (!text.is_string()) return errorAnswer(400, "each of params is a text such as \"B=31:33:0.5\"");
    texts.push_back(text.get<std::string>());
  }
  std::string error;
  auto made = makeStudy(std::move(*base), texts, &error);
  if (!made) return errorAnswer(400, error);
  Study& study = *made;
  // A ranking at a speed that is none of the deck's is refused, as
  // zevivad-sweep --best refuses it.
  if (options.contains("rank") && options["rank"].is_string()) {
    if (auto request = parseBest(options["rank"].get<std::string>())) {
      if (auto mistake = bestSpeedMistake(*request, study.base.completed(), kDefaultMaxSpeeds))
        return errorAnswer(400, *mistake);
    }
  }
  const std::string diagram = options.value("diagram", "");
  if (!diagram.empty() && diagram != "bseries") return errorAnswer(400, "diagram takes bseries");
  study.bseries = diagram == "bseries";
  // What the study's best variant (from 1) may mean beyond its table.
  if (options.contains("best")) {
    const Json& v = options["best"];
    if (!v.is_number_integer() || v.get<long long>() < 1 || v.get<long long>() > study.variants)
      return errorAnswer(400, "best takes 1 to " + std::to_string(study.variants));
    Json notes = Json::array();
    for (const std::string& note : bestVariantNotes(study, v.get<long long>() - 1)) notes.push_back(utf8Text(note));
    return jsonAnswer(Json{{"notes", notes}});
  }
  if (!options.contains("variant")) {
    // With the base deck's speeds (at most the sweep's limit), for the
    // runner's bound on a study's rows.
    const SpeedRange range = speedRangeOf(study.base.completed());
    const std::int64_t speeds = range.neverEnds() ? 0 : range.speedCount(kDefaultMaxSpeeds + 1);
    const auto warning = study.measuredDiagramWarning();
    return jsonAnswer(
        Json{{"variants", study.variants}, {"speeds", speeds}, {"warning", warning ? Json(*warning) : Json(nullptr)}});
  }
  // A variant's deck as zevivad-sweep --decks writes it.
  const Json& v = options["variant"];
  if (!v.is_number_integer() || v.get<long long>() < 1 || v.get<long long>() > study.variants)
    return errorAnswer(400, "variant takes 1 to " + std::to_string(study.variants));
  std::string status;
  auto deck = study.deckOf(v.get<long long>() - 1, &status);
  if (!deck) return errorAnswer(400, "variant " + v.dump() + " has no deck: " + status);
  return deckAnswer(*deck);
}

}  // namespace zevivad::work
