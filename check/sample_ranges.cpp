#include "check/sample_ranges.h"

#include <cstdio>

namespace zevivad {

const std::array<SampleRange, kSampleRangeTypes> kSampleRanges = {{
    {"tankers, bulk carriers", 0.24, 0.73, 0.85, 5.1, 7.1, 2.4, 3.2},
    {"trawlers, coasters, tugs", 0.38, 0.55, 0.65, 3.9, 6.3, 2.1, 3.0},
    {"container ships, destroyers", 0.45, 0.55, 0.67, 6.0, 9.5, 3.0, 4.0},
    {"cargo liners", 0.30, 0.56, 0.75, 5.3, 8.0, 2.4, 4.0},
    {"ro-ro ships, car ferries", 0.35, 0.55, 0.67, 5.3, 8.0, 3.2, 4.0},
}};

namespace {

std::string value(const char* format, double x) {
  char text[64];
  std::snprintf(text, sizeof text, format, x);
  return text;
}

// A quantity as the note writes it: Fn and CP to three decimals, the
// ratios to two.
std::string shown(const SampleComparison& c) {
  return value(c.name[0] == 'L' || c.name[0] == 'B' ? "%.2f" : "%.3f", c.value);
}

std::string rangeText(const SampleComparison& c) {
  if (c.name[0] == 'F') return "at most " + value("%.2f", c.high);
  return value("%.2f", c.low) + " to " + value("%.2f", c.high);
}

}  // namespace

std::vector<std::array<SampleComparison, 4>> compareWithSample(const SampleQuantities& q) {
  std::vector<std::array<SampleComparison, 4>> out;
  for (const SampleRange& r : kSampleRanges) {
    out.push_back({{{"Fn", q.Fn, 0.0, r.FnMax, q.Fn <= r.FnMax},
                    {"CP", q.CP, r.CPMin, r.CPMax, q.CP >= r.CPMin && q.CP <= r.CPMax},
                    {"L/B", q.LB, r.LBMin, r.LBMax, q.LB >= r.LBMin && q.LB <= r.LBMax},
                    {"B/T", q.BT, r.BTMin, r.BTMax, q.BT >= r.BTMin && q.BT <= r.BTMax}}});
  }
  return out;
}

bool insideTheSample(const SampleQuantities& q) {
  for (const auto& type : compareWithSample(q)) {
    bool all = true;
    for (const SampleComparison& c : type) all = all && c.inside;
    if (all) return true;
  }
  return false;
}

std::string sampleRangeNote(const SampleQuantities& q) {
  const auto compared = compareWithSample(q);
  const auto& any = compared.front();
  std::string values = any[0].name + std::string(" ") + shown(any[0]) + ", " + any[1].name + " " + shown(any[1]) +
                       ", " + any[2].name + " " + shown(any[2]) + " and " + any[3].name + " " + shown(any[3]);
  std::string within;
  std::size_t nearest = 0;
  int fewest = 5;
  for (std::size_t t = 0; t < compared.size(); ++t) {
    int outside = 0;
    for (const SampleComparison& c : compared[t]) outside += c.inside ? 0 : 1;
    if (outside == 0) within += (within.empty() ? "" : "; ") + std::string(kSampleRanges[t].type);
    if (outside < fewest) fewest = outside, nearest = t;
  }
  if (!within.empty()) return values + " lie within the data sample's ranges for " + within;
  std::string outsides;
  for (const SampleComparison& c : compared[nearest]) {
    if (c.inside) continue;
    outsides += (outsides.empty() ? "" : ", ") + std::string(c.name) + " " + shown(c) + " (" + rangeText(c) + ")";
  }
  return values + " lie within no type's ranges of the data sample; the nearest, " + kSampleRanges[nearest].type +
         ", has " + outsides + " outside";
}

}  // namespace zevivad
