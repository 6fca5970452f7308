#include "sweep/study.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

#include "bseries/bseries.h"
#include "hull/hull_form.h"
#include "check/deck_check.h"
#include "check/sample_ranges.h"
#include "numeric/floating_point.h"

namespace zevivad {

std::vector<std::size_t> Study::valueIndexesOf(std::int64_t v) const {
  std::vector<std::size_t> indexes(parameters.size());
  for (std::size_t k = parameters.size(); k-- > 0;) {
    const auto n = static_cast<std::int64_t>(parameters[k].values.size());
    indexes[k] = static_cast<std::size_t>(v % n);
    v /= n;
  }
  return indexes;
}

std::vector<std::string> Study::valuesOf(std::int64_t v) const {
  const std::vector<std::size_t> indexes = valueIndexesOf(v);
  std::vector<std::string> values(parameters.size());
  for (std::size_t k = 0; k < parameters.size(); ++k) values[k] = parameters[k].values[indexes[k]];
  return values;
}

namespace {

// Whether a decimal text is exactly 1: "1", "1.000", "001.0".
bool isOne(std::string decimal) {
  if (decimal.find('.') != std::string::npos) {
    while (decimal.back() == '0') decimal.pop_back();
    if (decimal.back() == '.') decimal.pop_back();
  }
  return decimal.substr(std::min(decimal.find_first_not_of('0'), decimal.size())) == "1";
}

// The method's estimate of the wetted surface of a deck, tried with the
// faults masked; nothing where it faults.
std::optional<double> estimatedS(InputDeck deck) {
  deck.S = 0.0;
  double S = 0.0;
  const TrialComputation trial;
  if (!withoutFault([&] { S = deriveFormQuantities(deck).S; }) || !(S > 0.0)) return std::nullopt;
  return S;
}

// Each field the scales multiply, with the product of its factors.
std::vector<std::pair<const DeckField*, std::string>> scaleFactors(const std::vector<Parameter>& parameters,
                                                                   const std::vector<std::string>& values) {
  std::vector<std::pair<const DeckField*, std::string>> factors;  // in the order first met
  for (std::size_t k = 0; k < parameters.size(); ++k) {
    if (parameters[k].scale == 0) continue;
    for (const DeckField* f : parameters[k].fields) {
      auto at = std::find_if(factors.begin(), factors.end(), [f](const auto& e) { return e.first == f; });
      if (at == factors.end()) factors.emplace_back(f, values[k]);
      else at->second = decimalProduct(at->second, values[k]);
    }
  }
  return factors;
}

}  // namespace

std::optional<std::string> Study::addParameter(Parameter p) {
  for (const Parameter& earlier : parameters) {
    if (earlier.pitchRatio && p.pitchRatio) return std::string("PD is given twice");
    if (earlier.scale != 0 && p.scale != 0) {
      if (earlier.scale == p.scale) return p.name + " is given twice";
      continue;
    }
    for (const DeckField* f : p.fields)
      if (std::find(earlier.fields.begin(), earlier.fields.end(), f) != earlier.fields.end())
        return std::string(f->symbol) + " is set by both " + earlier.name + " and " + p.name;
  }
  if (p.scale == 0 && !p.pitchRatio) {
    for (const DeckField* f : p.fields) {
      for (const std::string& v : p.values) {
        std::string message;
        if (!base.fieldText(*f, v, &message)) return message;
      }
    }
  }
  if (variants > (std::int64_t{1} << 40) / static_cast<std::int64_t>(p.values.size()))
    return std::string("the parameters make more than 2^40 variants");
  variants *= static_cast<std::int64_t>(p.values.size());
  parameters.push_back(std::move(p));
  return std::nullopt;
}

std::vector<FieldSetting> Study::settingsOf(const std::vector<std::string>& values) const {
  std::vector<FieldSetting> settings;
  for (std::size_t k = 0; k < parameters.size(); ++k) {
    // A scale's fields below; a pitch ratio's once the diameter is known.
    if (parameters[k].scale != 0 || parameters[k].pitchRatio) continue;
    for (const DeckField* f : parameters[k].fields) settings.emplace_back(f, values[k]);
  }
  bool scaled = false;
  for (const auto& [f, factor] : scaleFactors(parameters, values)) {
    const std::string baseText = base.valueText(*f);
    if (isOne(factor) || std::strtod(baseText.c_str(), nullptr) == 0.0) continue;
    if (auto text = fittedDecimal(decimalProduct(baseText, factor), base.widthOf(*f))) {
      settings.emplace_back(f, *text);
      scaled = true;
    }
  }
  // The pitch of a pitch ratio: P = PD x D of the variant, exact, in P's
  // columns.
  for (std::size_t k = 0; k < parameters.size(); ++k) {
    if (!parameters[k].pitchRatio) continue;
    const DeckField* D = sweepField("D");
    std::string diameter = base.valueText(*D);
    for (const auto& [field, text] : settings)
      if (field == D) diameter = text;
    if (auto text = fittedDecimal(decimalProduct(values[k], diameter), base.widthOf(*parameters[k].fields[0])))
      settings.emplace_back(parameters[k].fields[0], *text);
  }
  // A typed wetted surface follows the method's own estimate of it.
  const DeckField* S = sweepField("S");
  if (scaled && base.completed().S > 0.0 && !std::any_of(settings.begin(), settings.end(), [S](const auto& s) { return s.first == S; })) {
    InputDeck variant = base.completed();
    for (const auto& [f, text] : settings) realValue(variant, *f) = std::strtod(text.c_str(), nullptr);
    const auto before = estimatedS(base.completed()), after = estimatedS(variant);
    if (before && after) {
      char text[64];
      const double value = base.completed().S * (*after / *before);
      const std::string decimal(text, std::to_chars(text, text + sizeof text, value, std::chars_format::fixed).ptr);
      if (auto fitted = fittedDecimal(decimal, base.widthOf(*S))) settings.emplace_back(S, *fitted);
    }
  }
  return settings;
}

std::optional<std::string> Study::scaledFieldsFit() const {
  // The least and the greatest factor of each scale, the first of equals;
  // the other parameters' values do not enter the products.
  std::vector<std::string> least, most;
  for (const Parameter& p : parameters) {
    std::size_t low = 0, high = 0;
    if (p.scale != 0) {
      double lowValue = std::strtod(p.values.front().c_str(), nullptr), highValue = lowValue;
      for (std::size_t i = 1; i < p.values.size(); ++i) {
        const double v = std::strtod(p.values[i].c_str(), nullptr);
        if (v < lowValue) lowValue = v, low = i;
        if (v > highValue) highValue = v, high = i;
      }
    }
    least.push_back(p.values[low]);
    most.push_back(p.values[high]);
  }
  for (bool greatest : {false, true}) {
    for (const auto& [f, factor] : scaleFactors(parameters, greatest ? most : least)) {
      const std::string product = decimalProduct(base.valueText(*f), factor);
      if (!fittedDecimal(product, base.widthOf(*f)))
        return std::string(f->symbol) + " scaled to " + product + " does not fit its " +
               std::to_string(base.widthOf(*f)) + " columns on K" + std::to_string(f->card);
    }
  }
  return std::nullopt;
}

std::optional<std::string> Study::deckOf(std::int64_t v, std::string* status) const {
  const std::vector<FieldSetting> settings = settingsOf(valuesOf(v));
  const std::string deck = base.variant(settings);
  if (!bseries) return deck;
  // The screw of the variant: its own Z, AE/A0, P and D.
  auto valueOf = [&](const char* symbol) {
    const DeckField* f = sweepField(symbol);
    for (const auto& [field, text] : settings)
      if (field == f) return std::strtod(text.c_str(), nullptr);
    return realValue(base.completed(), *f);
  };
  const BSeriesScrew screw{valueOf("Z"), valueOf("AEA0"), valueOf("P") / valueOf("D")};
  if (!(valueOf("D") > 0) || bseriesRangeError(screw)) {
    if (status != nullptr) *status = "bseries-range";
    return std::nullopt;
  }
  return deckWithCards(deck, bseriesDiagram(screw, bseriesPoints));
}

std::string Study::deckFileName(std::int64_t v) const {
  const std::size_t digits = std::to_string(variants).size();
  std::string number = std::to_string(v + 1);
  if (number.size() < digits) number.insert(0, digits - number.size(), '0');
  std::string name = deckStem;
  name += "-v";
  name += number;
  name += ".dat";
  return name;
}

std::optional<Study> makeStudy(BaseDeck base, const std::vector<std::string>& parameters, std::string* error) {
  Study study;
  study.base = std::move(base);
  for (const std::string& text : parameters) {
    Parameter p;
    if (auto mistake = parseParameter(text, p)) {
      *error = *mistake;
      return std::nullopt;
    }
    if (auto mistake = study.addParameter(std::move(p))) {
      *error = *mistake;
      return std::nullopt;
    }
  }
  if (auto mistake = study.scaledFieldsFit()) {
    *error = *mistake;
    return std::nullopt;
  }
  return study;
}

std::optional<std::string> deckWithSettings(BaseDeck base, const std::vector<std::string>& settings,
                                            std::string* error) {
  auto study = makeStudy(std::move(base), settings, error);
  if (!study) return std::nullopt;
  for (const Parameter& p : study->parameters) {
    if (p.values.size() != 1) {
      *error = p.name + " takes one value";
      return std::nullopt;
    }
  }
  return study->deckOf(0, error);
}

namespace {

// The variant's deck completed, as a study's reader takes it; nothing for
// one the B-series cannot give or that cannot be read.
std::optional<InputDeck> completedVariant(const Study& study, std::int64_t v) {
  const auto text = study.deckOf(v);
  if (!text) return std::nullopt;
  std::string failure;
  const auto deck = BaseDeck::parse(*text, study.deckName, &failure);
  if (!deck) return std::nullopt;
  return deck->completed();
}

}  // namespace

std::vector<std::string> bestVariantNotes(const Study& study, std::int64_t variant) {
  std::vector<std::string> notes;
  const std::vector<std::size_t> at = study.valueIndexesOf(variant);
  for (std::size_t k = 0; k < study.parameters.size(); ++k) {
    const Parameter& p = study.parameters[k];
    if (p.values.size() < 2) continue;
    const bool least = at[k] == 0, greatest = at[k] + 1 == p.values.size();
    if (!least && !greatest) continue;
    notes.push_back("the best lies at the " + std::string(least ? "first" : "last") + " value of " + p.name +
                    " studied, " + p.values[at[k]] + ": the optimum may lie beyond the range");
  }
  const TrialComputation trial;  // the form's own arithmetic must not end the study
  if (const auto deck = completedVariant(study, variant))
    if (const auto q = sampleQuantitiesOfDeck(*deck); q && !insideTheSample(*q))
      notes.push_back("the best variant lies outside the data sample's ranges: " + sampleRangeNote(*q));
  const std::int64_t counted = std::min(study.variants, kSampleCounted);
  std::int64_t outside = 0;
  for (std::int64_t v = 0; v < counted; ++v)
    if (const auto deck = completedVariant(study, v))
      if (const auto q = sampleQuantitiesOfDeck(*deck); q && !insideTheSample(*q)) ++outside;
  if (outside > 0)
    notes.push_back(std::to_string(outside) + " of " + (counted < study.variants ? "the first " : "the ") +
                    std::to_string(counted) + " variants lie outside the data sample's ranges");
  return notes;
}

std::optional<std::string> Study::measuredDiagramWarning() const {
  if (bseries) return std::nullopt;
  std::vector<std::string> named;
  bool diameter = false;
  for (const Parameter& p : parameters) {
    bool screw = p.pitchRatio;
    for (const DeckField* f : p.fields) {
      const std::string symbol = f->symbol;
      if (symbol == "D") diameter = true;
      screw = screw || symbol == "Z" || symbol == "D" || symbol == "P" || symbol == "AEA0";
    }
    if (screw) named.push_back(p.name);
  }
  if (named.empty()) return std::nullopt;
  std::string list;
  for (std::size_t i = 0; i < named.size(); ++i)
    list += (i == 0 ? "" : i + 1 == named.size() ? " and " : ", ") + named[i];
  return "the study varies " + list +
         " on the measured diagram (K7 to K9 kept): the open-water curves stay the deck's, so the variants "
         "change only the method's wake, thrust deduction, relative rotative efficiency, scale and cavitation "
         "corrections" +
         std::string(diameter ? " and, with D, the loading of the same curves" : "") +
         "; --diagram bseries gives each variant its own diagram, zevivad-propeller chooses a screw";
}

}  // namespace zevivad
