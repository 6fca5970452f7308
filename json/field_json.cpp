#include "json/field_json.h"

#include "companion/results_table.h"
#include "companion/shown_number.h"
#include "deck/input_deck.h"
#include "efficiency/efficiency_index.h"
#include "match/engine_match.h"
#include "sweep/parameters.h"

namespace zevivad {

std::string cardName(int card) {
  if (card == 0) return std::string();
  std::string name = "K";  // appended: GCC 12 warns of the operator+ form
  name += std::to_string(card);
  return name;
}

nlohmann::ordered_json catalogueRowJson(const DeckField& f) {
  using Json = nlohmann::ordered_json;
  Json row;
  row["name"] = f.symbol;
  row["card"] = cardName(f.card);
  row["first"] = f.first;
  row["last"] = f.last;
  row["edit"] = editDescriptor(f);
  row["kind"] = f.edit == FieldEdit::Text ? "text" : f.edit == FieldEdit::Integer ? "integer" : "real";
  row["unit"] = f.unit;
  row["usedUnit"] = f.usedUnit;
  row["meaning"] = f.meaning;
  row["notPositive"] = notPositiveName(f.notPositive);
  // The constant as the program holds it: a binary32 widened to double.
  row["default"] = f.notPositive == NotPositive::Default ? Json(static_cast<double>(f.defaultValue)) : Json(nullptr);
  // As the method states it: the shortest decimal of that binary32.
  row["defaultText"] =
      f.notPositive == NotPositive::Default ? Json(shownNumber(static_cast<double>(f.defaultValue))) : Json(nullptr);
  row["typedPerUsed"] = f.typedPerUsed;
  row["point"] = f.isDiagramPoint() ? Json(f.index + 1) : Json(nullptr);
  row["study"] = sweepField(f.symbol) != nullptr;
  return row;
}

std::string catalogueJson() {
  nlohmann::ordered_json fields = nlohmann::ordered_json::array();
  for (const DeckField& f : deckCatalogue()) fields.push_back(catalogueRowJson(f));
  nlohmann::ordered_json results = nlohmann::ordered_json::array();
  for (int k = 0; k < kSpeedResultFields; ++k)
    results.push_back({{"name", kSpeedResultFieldInfo[k].symbol},
                       {"unit", kSpeedResultFieldInfo[k].unit},
                       {"column", resultsColumnName(k)},
                       {"shownScale", resultsShownScale(k)},
                       {"heading", resultsHeading(k)}});
  nlohmann::ordered_json scales = nlohmann::ordered_json::array();
  for (const StudyScale& s : kStudyScales) scales.push_back({{"name", s.name}, {"meaning", s.meaning}});
  const EngineSettings engine;
  // The energy efficiency's types, fuels and defaults, as zevivad-efficiency
  // takes them.
  nlohmann::ordered_json types = nlohmann::ordered_json::array(), fuels = nlohmann::ordered_json::array();
  for (const efficiency::ShipType& t : efficiency::shipTypes())
    types.push_back({{"option", t.option}, {"name", t.name}});
  for (const efficiency::Fuel& f : efficiency::fuels())
    fuels.push_back({{"option", f.option}, {"name", f.name}, {"carbonFactor", f.carbonFactor}});
  const efficiency::EfficiencySettings ship = efficiency::defaultSettings();
  nlohmann::ordered_json phases = nlohmann::ordered_json::array();
  for (int phase = 0; phase <= efficiency::kLatestPhase; ++phase) phases.push_back(phase);
  return nlohmann::ordered_json{{"fields", fields},
                                {"results", results},
                                {"points", kMaxDiagramPoints},
                                {"scales", scales},
                                {"engine",
                                 {{"seaMargin", engine.seaMargin},
                                  {"engineMargin", engine.engineMargin},
                                  {"lightRunning", engine.lightRunning},
                                  {"shaftEfficiency", engine.shaftEfficiency}}},
                                {"efficiency",
                                 {{"types", types},
                                  {"fuels", fuels},
                                  {"phases", phases},
                                  {"phase", ship.phase},
                                  {"fuel", ship.fuel->option},
                                  {"auxFuel", ship.auxiliaryFuel->option},
                                  {"sfc", ship.sfc},
                                  {"auxSfc", ship.auxiliarySfc},
                                  {"source", efficiency::kRegulationSource}}}}
             .dump() +
         "\n";
}

}  // namespace zevivad
