#include "efficiency/regulation_table.h"

namespace zevivad::efficiency {

namespace {

// The entry of a table that an option names, or nothing; and what the
// option takes: "bulk, gas, tanker, ...".
template <class Entry>
const Entry* named(const std::vector<Entry>& table, std::string_view option) {
  for (const Entry& e : table)
    if (option == e.option) return &e;
  return nullptr;
}

template <class Entry>
std::string optionsOf(const std::vector<Entry>& table) {
  std::string out;
  for (const Entry& e : table) out += (out.empty() ? "" : ", ") + std::string(e.option);
  return out;
}

}  // namespace

const std::vector<ShipType>& shipTypes() {
  // option, name, a, c; EEDI threshold, smaller band's start, X by phase;
  // EEXI bands; minimum power lines; capacity share, EEXI's largest b;
  // weather factor a, b.
  static const std::vector<ShipType> types = {
      {"bulk", "bulk carrier", 961.79, 0.477, 20000, 10000, {0, 10, 20, 30},
       {{10000, 20000, 20, true}, {20000, 200000, 20, false}, {200000, 0, 15, false}},
       {{0.0763, 3374.3, 145000}, {0.0490, 7329.0, 0}}, 1.0, 279000, 0.0429, 0.294},
      {"gas", "gas carrier", 1120.00, 0.456, 10000, 2000, {0, 10, 20, 30},
       {{2000, 10000, 20, true}, {10000, 15000, 20, false}, {15000, 0, 30, false}}, {}, 1.0, 0, 0, 0},
      {"tanker", "tanker", 1218.80, 0.488, 20000, 4000, {0, 10, 20, 30},
       {{4000, 20000, 20, true}, {20000, 200000, 20, false}, {200000, 0, 15, false}},
       {{0.0652, 5960.2, 0}}, 1.0, 0, 0.0238, 0.526},
      {"container", "container ship", 174.22, 0.201, 15000, 10000, {0, 10, 20, 30},
       {{10000, 15000, 20, true},
        {15000, 40000, 20, false},
        {40000, 80000, 30, false},
        {80000, 120000, 35, false},
        {120000, 200000, 45, false},
        {200000, 0, 50, false}},
       {}, 0.7, 0, 0.0208, 0.633},
      {"general-cargo", "general cargo ship", 107.48, 0.216, 15000, 3000, {0, 10, 15, 30},
       {{3000, 15000, 30, true}, {15000, 0, 30, false}}, {}, 1.0, 0, 0, 0},
      {"reefer", "refrigerated cargo carrier", 227.01, 0.244, 5000, 3000, {0, 10, 15, 30},
       {{3000, 5000, 15, true}, {5000, 0, 15, false}}, {}, 1.0, 0, 0, 0},
      {"combination", "combination carrier", 1219.00, 0.488, 20000, 4000, {0, 10, 20, 30},
       {{4000, 20000, 20, true}, {20000, 0, 20, false}}, {{0.0652, 5960.2, 0}}, 1.0, 0, 0, 0},
      {"lng", "LNG carrier", 2253.7, 0.474, 10000, 0, {-1, 10, 20, 30}, {{10000, 0, 30, false}}, {}, 1.0, 0, 0, 0},
  };
  return types;
}

const ShipType* shipType(std::string_view option) { return named(shipTypes(), option); }

std::string shipTypeOptions() { return optionsOf(shipTypes()); }

const std::vector<Fuel>& fuels() {
  static const std::vector<Fuel> all = {
      {"hfo", "heavy fuel oil", 3.114}, {"lfo", "light fuel oil", 3.151},  {"mdo", "diesel or gas oil", 3.206},
      {"lng", "LNG", 2.750},            {"propane", "propane", 3.000},     {"butane", "butane", 3.030},
      {"ethane", "ethane", 2.927},      {"methanol", "methanol", 1.375},   {"ethanol", "ethanol", 1.913},
  };
  return all;
}

const Fuel* fuel(std::string_view option) { return named(fuels(), option); }

std::string fuelOptions() { return optionsOf(fuels()); }

std::optional<double> eediReduction(const ShipType& type, double dwt, int phase) {
  const double X = type.eediPhase[phase];
  if (X < 0) return std::nullopt;
  if (dwt >= type.eediThreshold) return X;
  if (type.eediSmallest <= 0 || dwt < type.eediSmallest || phase == 0) return std::nullopt;
  return X * (dwt - type.eediSmallest) / (type.eediThreshold - type.eediSmallest);
}

std::optional<double> eexiReduction(const ShipType& type, double dwt) {
  for (auto band = type.eexiBands.rbegin(); band != type.eexiBands.rend(); ++band) {
    if (dwt < band->from) continue;
    if (!band->linear) return band->percent;
    return band->percent * (dwt - band->from) / (band->to - band->from);
  }
  return std::nullopt;
}

double smallestCoveredSize(const ShipType& type) {
  double smallest = type.eediSmallest > 0 ? type.eediSmallest : type.eediThreshold;
  if (!type.eexiBands.empty() && type.eexiBands.front().from < smallest) smallest = type.eexiBands.front().from;
  return smallest;
}

}  // namespace zevivad::efficiency
