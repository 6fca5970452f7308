#pragma once
// The three figures of a deck, drawn with PLplot:
//   power       PE, PD and PDk (kW) against V (kn), N and Nk (1/min) on the
//               right-hand axis; PE alone for a single-point diagram;
//   resistance  the coefficients x 1000 stacked in the report's order (CF,
//               CPV, CAPP, CW, CPB, CPT, CA) up to CT, Fn on the top axis;
//   open-water  the measured KTm, 10KQm and etaO, the fitted model curves,
//               the full-scale curves and the operating point of every
//               speed on the full-scale KT curve.
//   propeller   zevivad-propeller's search: the objective of each blade
//               count against D, its feasible range, the chosen screw, and
//               AE/A0 by Keller's criterion beneath.
//   efficiency  zevivad-efficiency's index against the deadweight: the
//               reference line, the required lines by phase and the EEXI's,
//               the ship's attained EEDI and EEXI and the power limit's.
// Each has the object and calculation titles, axis labels with units, a
// legend and a grid; every quantity has its own line style or marker as
// well as its colour, so a black-and-white print still tells them apart.

#include <string>

#include "plot/plot_data.h"

namespace zevivad {

enum class Figure { Power, Resistance, OpenWater, SpeedPower, LoadDiagram, Propeller, Efficiency };
enum class FigureFormat { Svg, Png, Pdf };

// "power", "resistance", "open-water", "speed-power", "load-diagram",
// "propeller", "efficiency"
const char* figureName(Figure figure);
const char* formatExtension(FigureFormat format);  // "svg", "png", "pdf"

// Draws the figure into the file at path (which is created or replaced).
void drawFigure(Figure figure, const PlotData& data, FigureFormat format, const std::string& path);

}  // namespace zevivad
