#pragma once
// What the figures of a deck show, taken from the calculation as zevivad
// makes it: the speeds as the scratch file holds them (the values the
// report prints), the measured open-water points and the fitted curves, at
// model scale and at full scale, over the diagram's range of J.

#include <optional>
#include <string>
#include <vector>

#include "calculation/calculation.h"

namespace zevivad {

struct Curve {
  std::vector<double> x;
  std::vector<double> y;
};

// The engine of the match figures and the three speeds found on it
// (zevivad-match's): each speed's V, PB and Nk.
struct EnginePlot {
  double mcr = 0, rpm = 0, csr = 0, seaMargin = 0, lightRunning = 0, shaftEfficiency = 1;
  struct Point {
    double V = 0, PB = 0, Nk = 0;
  };
  Point trialMcr, trialCsr, service;
};

struct PlotData {
  std::string objectTitle;       // trailing blanks removed
  std::string calculationTitle;
  bool propeller = false;        // IJ != 1: the diagram is analysed
  std::vector<SpeedResult> speeds;

  // The diagram's points as measured (10 KQ as read) and their etaO.
  std::vector<double> Jo, KTm, KQm10, etaOm;
  // The fitted curves over the diagram's J range: model and full scale.
  Curve KTmodel, KQ10model, etaOmodel, KTship, KQ10ship, etaOship;
  // With an engine (--mcr, --rpm): the speed-power curve and the load
  // diagram.
  std::optional<EnginePlot> engine;
};

// The open-water part of the data, for a calculation whose diagram is
// fitted: the points and the curves sampled at count advance ratios.
// Points where a curve has no value (a torque of 0) are left out.
void sampleOpenWater(const Calculation& calculation, int count, PlotData& data);

}  // namespace zevivad
