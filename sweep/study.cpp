/*
 * Derives from the number of a variant its parameter values, its deck and its file name.
 */
#include "sweep/study.h"

#include <algorithm>

namespace zevivad {

// Reads v as a number with one digit per parameter, the last the lowest. With 2 and 3 values, v =
// 4 picks index 1 of the last (4 % 3) and index 1 of the first (4 / 3). A parameter without values
// would make n 0.
std::vector<std::string> Study::valuesOf(std::int64_t v) const {
  std::vector<std::string> values(parameters.size());
  for (std::size_t k = parameters.size(); k-- > 0;) {
    const auto n = static_cast<std::int64_t>(parameters[k].values.size());
    values[k] = parameters[k].values[static_cast<std::size_t>(v % n)];
    v /= n;
  }
  return values;
}

std::string Study::deckOf(std::int64_t v) const {
  const std::vector<std::string> values = valuesOf(v);
  std::vector<FieldSetting> settings;
  for (std::size_t k = 0; k < parameters.size(); ++k)
    for (const DeckField* f : parameters[k].fields) settings.emplace_back(f, values[k]);
  return base.variant(settings);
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

}  // namespace zevivad
