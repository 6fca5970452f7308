#pragma once
// What the figures of a deck show, taken from the calculation as zevivad
// makes it: the speeds as the scratch file holds them (the values the
// report prints), the measured open-water points and the fitted curves, at
// model scale and at full scale, over the diagram's range of J.

#include <optional>
#include <string>
#include <vector>

#include "calculation/calculation.h"
#include "efficiency/efficiency_figure.h"
#include "match/engine_figures.h"

namespace zevivad {

struct Curve {
  std::vector<double> x;
  std::vector<double> y;
};

// A propeller's design (zevivad-propeller's) and its search: for each blade
// count the objective and Keller's AE/A0 over the feasible candidates,
// against D (or P/D for a given diameter), in runs of neighbours.
struct PropellerPlot {
  struct Blades {
    int Z = 0;
    std::vector<Curve> objective, area;        // the feasible runs (area: the lower panel's)
    double feasibleLow = 0, feasibleHigh = 0;  // the abscissae of the feasible candidates
  };
  std::vector<Blades> blades;
  const char* xLabel = "D (m)";
  const char* yLabel = "PDk (kW)";
  // The lower panel: Keller's AE/A0 against D; for a given diameter, where
  // the area is the same for every pitch, the revolutions Nk each pitch
  // turns at instead.
  const char* lowerLabel = "AE/A0";
  bool lowerIsArea = true;
  double low = 0, high = 0;  // the range searched
  int Z = 0;
  double x = 0, y = 0, AEA0 = 0;  // the chosen screw (AEA0: its lower panel's value)
  std::string summary;            // "Z 4, D 5.8356 m, P 4.3710 m, AE/A0 0.8326"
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
  std::optional<EngineFigures> engine;
  // With a design condition (--propeller): the propeller figure.
  std::optional<PropellerPlot> propellerDesign;
  // With a ship (--efficiency): the energy efficiency index figure.
  std::optional<efficiency::EfficiencyFigure> efficiency;
};

// The open-water part of the data, for a calculation whose diagram is
// fitted: the points and the curves sampled at count advance ratios.
// Points where a curve has no value (a torque of 0) are left out.
void sampleOpenWater(const Calculation& calculation, int count, PlotData& data);

}  // namespace zevivad
