#include "plot/figures.h"

#include <plplot/plstream.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace zevivad {
namespace {

// Colour map 0: background, ink, then one colour per quantity that prints
// as a distinct grey as well.
enum Colour { kWhite, kBlack, kBlue, kRed, kGreen, kOrange, kPurple, kBrown, kGrey, kTeal, kPink, kOlive };
// The three tables are read in parallel with a Colour as index; a new colour needs an entry in
// each, and the count given to scmap0 raised.
const PLINT kRed8[] = {255, 0, 31, 214, 44, 255, 148, 140, 160, 23, 227, 128};
const PLINT kGreen8[] = {255, 0, 119, 39, 160, 127, 103, 86, 160, 190, 119, 128};
const PLINT kBlue8[] = {255, 0, 180, 40, 44, 14, 189, 75, 160, 207, 194, 0};

// One curve with its look, used both for drawing and for the legend. It owns neither label nor
// curve, so both must outlive its use. The curve may be null in an entry that goes to the legend
// alone, which does not read it; draw() dereferences it.
struct Series {
  const char* label;
  Colour colour;
  PLINT style;        // line style 1 ... 8, 0 for markers only
  int marker;         // 0 none, 1 circle, 2 square, 3 triangle, 4 diamond
  const Curve* curve;
};

struct Range {
  double low = 0;
  double high = 1;
};

// Limits of the ordinates with 5 % added. Values from 20 to 100 give 16 to 104; with fromZero they
// give 0 to 105, the lower margin appearing only when a value is negative. A NaN moves neither
// limit, since comparing with it is false.
Range rangeOf(std::initializer_list<const Curve*> curves, bool fromZero) {
  double low = fromZero ? 0.0 : INFINITY, high = -INFINITY;
  for (const Curve* c : curves) {
    for (double y : c->y) {
      low = std::min(low, y);
      high = std::max(high, y);
    }
  }
  if (!(high > low)) {  // one point, or nothing
    if (!std::isfinite(low)) low = 0, high = 1;
    // A single value of 50 gives 45 to 55, and values that are all 0 give -1 to 1, so the window
    // has a height.
    double pad = std::fabs(low) > 0 ? std::fabs(low) * 0.1 : 1.0;
    return {low - pad, high + pad};
  }
  const double pad = (high - low) * 0.05;
  return {fromZero && low >= 0 ? low : low - pad, high + pad};
}

// The abscissae with a margin of 2 % each side, so that a marker at the
// first or the last point is whole inside the frame.
Range xRangeOf(const std::vector<double>& x) {
  if (x.empty()) return {0, 1};
  auto [lo, hi] = std::minmax_element(x.begin(), x.end());
  if (*hi > *lo) {
    const double margin = (*hi - *lo) * 0.02;
    return {*lo - margin, *hi + margin};
  }
  // Equal abscissae still need a window of some width: a lone speed of 20 gives 19.5 to 20.5.
  return {*lo - 0.5, *hi + 0.5};
}

class Drawing {
 public:
  // legendOutside: the legend stands right of the plot, which is narrower.
  Drawing(FigureFormat format, const std::string& path, bool legendOutside) : legendOutside_(legendOutside) {
    // Indexed by the format's value, so the order here must follow the enumerators of
    // FigureFormat.
    static const char* devices[] = {"svg", "pngcairo", "pdfcairo"};
    // Device, file name and page size are read by init(), so they have to be set before it.
    pls_.sdev(devices[static_cast<int>(format)]);
    pls_.sfnam(path.c_str());
    pls_.scmap0(kRed8, kGreen8, kBlue8, 12);
    pls_.scolbg(255, 255, 255);
    if (format == FigureFormat::Pdf) pls_.spage(0, 0, 842, 595, 0, 0);  // A4 landscape, points
    else pls_.spage(0, 0, 1000, 700, 0, 0);
    pls_.init();
    // Starts the page; PLplot needs this before a viewport can be set.
    pls_.adv(0);
    pls_.schr(0, 0.9);
    // Labels as plain numbers (kW in thousands, not as a power of ten).
    pls_.sxax(8, 0);
    pls_.syax(8, 0);
    // An outside legend has the right third of the canvas, with room for
    // the wider text of the SVG renderers.
    if (legendOutside) pls_.vpor(0.10, 0.60, 0.11, 0.78);
    else pls_.vpor(0.11, 0.88, 0.11, 0.78);
  }

  // The plot's part of the canvas (fractions of its width and height).
  void viewport(double x0, double x1, double y0, double y1) {
    pls_.vpor(x0, x1, y0, y1);
    // marker() needs the height to keep its shapes from being squashed: a panel from 0.11 to 0.34
    // is 0.23 high, so marker heights are multiplied by 0.67 / 0.23, about 2.9.
    panelHeight_ = y1 - y0;
  }

  plstream& pls() { return pls_; }

  // Both lines are placed from the top edge of the current viewport, in character heights, and
  // stay above the top axis label, which topAxis() puts at 2.9.
  void titles(const PlotData& data, const char* figureTitle) {
    pls_.col0(kBlack);
    pls_.mtex("t", 6.6, 0.5, 0.5, (data.objectTitle + "  -  " + data.calculationTitle).c_str());
    pls_.mtex("t", 5.0, 0.5, 0.5, figureTitle);
  }

  // Leaves the pen solid, of width 1 and black, which the axes drawn next rely on.
  void grid() {
    pls_.col0(kGrey);
    pls_.lsty(2);
    pls_.width(0.5);
    pls_.box("g", 0, 0, "g", 0, 0);
    pls_.lsty(1);
    pls_.width(1.0);
    pls_.col0(kBlack);
  }

  // xlabel null: the abscissae are labelled by the panel below.
  void frame(Range x, Range y, const char* xlabel, const char* ylabel, bool rightAxisFollows) {
    // The window comes first: the ticks of grid and box are chosen from it, and later curves are
    // placed by it.
    pls_.wind(x.low, x.high, y.low, y.high);
    grid();  // under the curves
    // Without "c" PLplot leaves the opposite edge undrawn. rightAxisFollows therefore omits the
    // top edge as well as the right one, and the caller has to draw both.
    const std::string xopt = std::string(rightAxisFollows ? "bst" : "bcst") + (xlabel != nullptr ? "n" : "");
    pls_.box(xopt.c_str(), 0, 0, rightAxisFollows ? "bnstv" : "bcnstv", 0, 0);
    if (xlabel != nullptr) pls_.mtex("b", 3.2, 0.5, 0.5, xlabel);
    pls_.mtex("l", 5.6, 0.5, 0.5, ylabel);
  }

  // Labels the top edge in another unit by replacing the window. The caller must set its own
  // window again before drawing anything else in the old coordinates.
  void topAxis(Range x, Range y, const char* label) {
    pls_.wind(x.low, x.high, y.low, y.high);
    pls_.col0(kBlack);
    pls_.box("cmst", 0, 0, "", 0, 0);
    pls_.mtex("t", 2.9, 0.5, 0.5, label);
  }

  // Needs the window that frame() set from the same x and y; the two ranges are used here only to
  // size the markers.
  void draw(const Series& s, Range x, Range y) {
    const Curve& c = *s.curve;
    if (c.x.empty()) return;
    pls_.col0(s.colour);
    if (s.style > 0) {
      pls_.lsty(s.style);
      pls_.width(2.0);
      pls_.line(static_cast<PLINT>(c.x.size()), c.x.data(), c.y.data());
      pls_.lsty(1);
      pls_.width(1.0);
    }
    if (s.marker > 0)
      for (std::size_t i = 0; i < c.x.size(); ++i) marker(s.marker, c.x[i], c.y[i], x, y);
  }

  // A filled marker of about 1 % of the plot's size: one polygon a point.
  void marker(int shape, double px, double py, Range x, Range y) {
    // As tall as wide in a panel of any height.
    const double dx = (x.high - x.low) * 0.008, dy = (y.high - y.low) * 0.011 * (0.67 / panelHeight_);
    // The corners below are in units of the half width and half height around the point, converted
    // here to the window's coordinates.
    std::vector<PLFLT> mx, my;
    auto corner = [&](double fx, double fy) {
      mx.push_back(px + fx * dx);
      my.push_back(py + fy * dy);
    };
    switch (shape) {
      case 1:
        // Twelve corners, pi/6 apart, pass for a circle at this size.
        for (int k = 0; k < 12; ++k) corner(std::cos(k * 0.5235987755982988), std::sin(k * 0.5235987755982988));
        break;
      case 2: corner(-1, -1), corner(1, -1), corner(1, 1), corner(-1, 1); break;
      case 3: corner(-1.1, -0.9), corner(1.1, -0.9), corner(0, 1.2); break;
      default: corner(0, -1.3), corner(1.2, 0), corner(0, 1.3), corner(-1.2, 0); break;
    }
    pls_.psty(0);
    pls_.fill(static_cast<PLINT>(mx.size()), mx.data(), my.data());
  }

  // A filled band between two curves of the same abscissae.
  void band(const Curve& below, const Curve& above, Colour colour, PLINT pattern) {
    // The outline runs forward along the upper curve and back along the lower one; with both in
    // the same direction the polygon would cross itself.
    std::vector<PLFLT> bx(above.x.begin(), above.x.end()), by(above.y.begin(), above.y.end());
    // Tests before it decrements, so the unsigned index covers size - 1 down to 0 and an empty
    // curve is skipped.
    for (std::size_t i = below.x.size(); i-- > 0;) {
      bx.push_back(below.x[i]);
      by.push_back(below.y[i]);
    }
    pls_.col0(colour);
    pls_.psty(pattern);
    pls_.fill(static_cast<PLINT>(bx.size()), bx.data(), by.data());
    // Back to solid fill, so that a hatch pattern does not carry over to later fills.
    pls_.psty(0);
    pls_.col0(kBlack);
    pls_.line(static_cast<PLINT>(above.x.size()), above.x.data(), above.y.data());
  }

  // bottomRight: in the lower right corner of the plot, where a curve that
  // rises from the lower left leaves room; else the upper left.
  void legend(const std::vector<Series>& entries, const std::vector<PLINT>& patterns = {}, bool bottomRight = false) {
    const PLINT n = static_cast<PLINT>(entries.size());
    std::vector<PLINT> opt(n), textColours(n, kBlack), lineColours(n), lineStyles(n), symbolColours(n),
        symbolNumbers(n, 1), boxColours(n), boxPatterns(n);
    std::vector<PLFLT> lineWidths(n, 2.0), symbolScales(n, 1.0), boxScales(n, 0.8), boxLineWidths(n, 1.0);
    std::vector<const char*> texts(n), symbols(n);
    static const char* shapes[] = {"", "\u25CF", "\u25A0", "\u25B2", "\u25C6"};  // circle, square, triangle, diamond
    for (PLINT i = 0; i < n; ++i) {
      const Series& s = entries[static_cast<std::size_t>(i)];
      const bool box = !patterns.empty() && patterns[static_cast<std::size_t>(i)] >= 0;
      opt[i] = box ? PL_LEGEND_COLOR_BOX : ((s.style > 0 ? PL_LEGEND_LINE : 0) | (s.marker > 0 ? PL_LEGEND_SYMBOL : 0));
      texts[i] = s.label;
      lineColours[i] = s.colour;
      lineStyles[i] = s.style > 0 ? s.style : 1;
      symbolColours[i] = s.colour;
      symbols[i] = shapes[s.marker];
      boxColours[i] = s.colour;
      boxPatterns[i] = box ? patterns[static_cast<std::size_t>(i)] : 0;
    }
    PLFLT width = 0, height = 0;
    const PLINT position = legendOutside_ ? PL_POSITION_RIGHT | PL_POSITION_OUTSIDE
                           : bottomRight  ? PL_POSITION_RIGHT | PL_POSITION_BOTTOM | PL_POSITION_INSIDE
                                          : PL_POSITION_LEFT | PL_POSITION_TOP | PL_POSITION_INSIDE;
    pls_.legend(&width, &height, PL_LEGEND_BACKGROUND | PL_LEGEND_BOUNDING_BOX, position | PL_POSITION_VIEWPORT,
                legendOutside_ ? 0.03 : 0.02, 0.0 + (legendOutside_ ? 0.0 : 0.02), 0.08,
                kWhite, kBlack, 1, 0, 0, n, opt.data(), 1.0, 0.85, 1.8, 0.0, textColours.data(), texts.data(),
                boxColours.data(), boxPatterns.data(), boxScales.data(), boxLineWidths.data(), lineColours.data(),
                lineStyles.data(), lineWidths.data(), symbolColours.data(), symbolScales.data(),
                symbolNumbers.data(), symbols.data());
  }

 private:
  bool legendOutside_;
  // Starts as the height of the constructor's viewports, 0.78 - 0.11.
  double panelHeight_ = 0.67;  // of the canvas
  // Its destructor ends the plot, so the file is complete only once the Drawing is gone.
  plstream pls_;
};

// One field of the speed results against V, in the order of data.speeds. A scale of 1000 gives the
// coefficients as plotted, and a scale of 0 gives a zero line on the same abscissae.
Curve curveOf(const PlotData& data, double SpeedResult::*field, double scale = 1.0) {
  Curve c;
  for (const SpeedResult& r : data.speeds) {
    c.x.push_back(r.V);
    c.y.push_back(r.*field * scale);
  }
  return c;
}

// Powers above; the revolutions in a panel of their own below, on the same
// speeds, so that they never lie on the power curves.
void drawPower(const PlotData& data, Drawing& d) {
  const Curve PE = curveOf(data, &SpeedResult::PE), PD = curveOf(data, &SpeedResult::PD),
              PDk = curveOf(data, &SpeedResult::PDk), N = curveOf(data, &SpeedResult::N),
              Nk = curveOf(data, &SpeedResult::Nk);
  // Both panels use this range, so a speed stands at the same place in each and the upper one can
  // go without labels.
  const Range x = xRangeOf(PE.x);
  std::vector<Series> powers = {{"PE, effective power", kBlue, 1, 1, &PE}};
  if (data.propeller) {
    powers.push_back({"PD, delivered power", kRed, 2, 2, &PD});
    powers.push_back({"PDk, with cavitation", kOrange, 3, 3, &PDk});
  }
  const Range y = data.propeller ? rangeOf({&PE, &PD, &PDk}, true) : rangeOf({&PE}, true);
  d.titles(data, "Speed and power");
  // Upper panel from 0.40 to 0.78 of the height; the gap down to 0.34 separates it from the
  // revolutions. Without a propeller the constructor's full viewport stays.
  if (data.propeller) d.viewport(0.11, 0.88, 0.40, 0.78);
  d.frame(x, y, data.propeller ? nullptr : "V (kn)", "P (kW)", false);
  for (const Series& s : powers) d.draw(s, x, y);
  d.legend(powers);
  if (!data.propeller) return;
  const std::vector<Series> revolutions = {{"N, revolutions", kGreen, 4, 4, &N},
                                           {"Nk, with cavitation", kPurple, 5, 0, &Nk}};
  // Not from zero, so that the change of the revolutions with speed fills the low panel.
  const Range yr = rangeOf({&N, &Nk}, false);
  d.viewport(0.11, 0.88, 0.11, 0.34);
  d.frame(x, yr, "V (kn)", "N (1/min)", false);
  for (const Series& s : revolutions) d.draw(s, x, yr);
  d.legend(revolutions);
}

void drawResistance(const PlotData& data, Drawing& d) {
  // Ties a component to its legend text, its field and the look of its band; pattern 0 is a solid
  // fill, the others are hatchings.
  struct Part {
    const char* label;
    double SpeedResult::*field;
    Colour colour;
    PLINT pattern;
  };
  // The report's order, from the bottom of the stack up.
  const Part parts[] = {{"CF, friction", &SpeedResult::CF, kBlue, 0},
                        {"CPV, viscous pressure", &SpeedResult::CPV, kTeal, 3},
                        {"CAPP, appendages", &SpeedResult::CAPP, kGreen, 4},
                        {"CW, wave", &SpeedResult::CW, kOrange, 1},
                        {"CPB, bulb", &SpeedResult::CPB, kPink, 2},
                        {"CPT, transom", &SpeedResult::CPT, kPurple, 5},
                        {"CA, correlation", &SpeedResult::CA, kOlive, 6}};
  // A component that is 0 at every speed (no bulb, no transom) has no
  // band and no place in the legend.
  std::vector<Part> present;
  for (const Part& p : parts) {
    const Curve part = curveOf(data, p.field, 1000.0);
    if (std::any_of(part.y.begin(), part.y.end(), [](double y) { return y != 0.0; })) present.push_back(p);
  }
  std::vector<Curve> stack;
  // The zero line under the first band: V as abscissae, every ordinate 0.
  Curve base = curveOf(data, &SpeedResult::V, 0.0);
  for (const Part& p : present) {
    // Each curve is the running sum up to its component: parts of 1.5 and 0.3 at one speed give
    // tops of 1.5 and 1.8, and the second band fills the space between them.
    Curve top = stack.empty() ? base : stack.back();
    const Curve part = curveOf(data, p.field, 1000.0);
    for (std::size_t i = 0; i < top.y.size(); ++i) top.y[i] += part.y[i];
    stack.push_back(top);
  }
  const Curve CT = curveOf(data, &SpeedResult::CT, 1000.0);
  const Range x = xRangeOf(CT.x);
  // The stack counts as well as CT, since a negative component can leave a partial sum above the
  // total.
  const Range y = stack.empty() ? rangeOf({&CT}, true) : rangeOf({&CT, &stack.back()}, true);
  d.titles(data, "Resistance coefficients");
  d.frame(x, y, "V (kn)", "C x 1000", true);
  std::vector<Series> legend;
  std::vector<PLINT> patterns;
  for (std::size_t k = 0; k < stack.size(); ++k) {
    d.band(k == 0 ? base : stack[k - 1], stack[k], present[k].colour, present[k].pattern);
    // Points into stack, which must not grow from here on, or the pointers would dangle.
    legend.push_back({present[k].label, present[k].colour, 1, 0, &stack[k]});
    patterns.push_back(present[k].pattern);
  }
  d.grid();  // again, over the bands
  const Series total{"CT, total", kBlack, 1, 1, &CT};
  d.draw(total, x, y);
  // Fn is proportional to V, so it labels the top axis exactly.
  if (!data.speeds.empty() && data.speeds.front().V != 0) {
    // With Fn 0.25 at 20 kn this is 0.0125 per knot, so a window from 10 to 24 kn is labelled
    // 0.125 to 0.3.
    const double FnPerKnot = data.speeds.front().Fn / data.speeds.front().V;
    d.topAxis({x.low * FnPerKnot, x.high * FnPerKnot}, y, "Fn");
  } else {
    // With no speed to take the ratio from, the top edge is drawn as a bare line.
    d.pls().box("c", 0, 0, "", 0, 0);
  }
  // topAxis() may have left the window in units of Fn; the right edge, left out by frame(), is
  // drawn in the window of V.
  d.pls().wind(x.low, x.high, y.low, y.high);
  d.pls().box("", 0, 0, "c", 0, 0);
  // The bands were stacked from the bottom up, while a legend reads downwards. Labels and patterns
  // are reversed together, because they are matched by index.
  std::reverse(legend.begin(), legend.end());
  std::reverse(patterns.begin(), patterns.end());
  legend.insert(legend.begin(), total);
  // Marks the total as a line with markers among the filled boxes.
  patterns.insert(patterns.begin(), -1);
  d.legend(legend, patterns);
}

// Measured points, fits and operating points share one axis. A quantity keeps its colour
// throughout: markers alone for the measurements, style 2 for the model fit, style 1 for full
// scale.
void drawOpenWater(const PlotData& data, Drawing& d) {
  // draw() takes the number of points from the abscissae, so each measured column must be as long
  // as Jo.
  Curve KTpoints{data.Jo, data.KTm}, KQpoints{data.Jo, data.KQm10}, etaPoints{data.Jo, data.etaOm};
  Curve operating;
  for (const SpeedResult& r : data.speeds) {
    operating.x.push_back(r.J);
    operating.y.push_back(r.KT);
  }
  // The abscissae span the measured and the operating points; those of the fitted curves do not
  // widen the range.
  std::vector<double> allJ = data.Jo;
  allJ.insert(allJ.end(), operating.x.begin(), operating.x.end());
  const Range x = xRangeOf(allJ);
  const Range y = rangeOf({&data.KTmodel, &data.KQ10model, &data.etaOmodel, &data.KTship, &data.KQ10ship,
                           &data.etaOship, &KTpoints, &KQpoints, &etaPoints, &operating},
                          true);
  // Drawn in this order, so the operating points come last and lie on top.
  const std::vector<Series> series = {
      {"KTm, measured", kBlue, 0, 1, &KTpoints},
      {"10KQm, measured", kRed, 0, 2, &KQpoints},
      {"etaO, measured", kGreen, 0, 3, &etaPoints},
      {"KT, model fit", kBlue, 2, 0, &data.KTmodel},
      {"10KQ, model fit", kRed, 2, 0, &data.KQ10model},
      {"etaO, model fit", kGreen, 2, 0, &data.etaOmodel},
      {"KT, full scale", kBlue, 1, 0, &data.KTship},
      {"10KQ, full scale", kRed, 1, 0, &data.KQ10ship},
      {"etaO, full scale", kGreen, 1, 0, &data.etaOship},
      {"operating points", kBlack, 0, 4, &operating},
  };
  d.titles(data, "Open-water diagram");
  d.frame(x, y, "J", "KT, 10KQ, etaO", false);
  for (const Series& s : series) d.draw(s, x, y);
  d.legend(series);
}

// A horizontal line at y across the abscissae.
Curve level(Range x, double y) { return Curve{{x.low, x.high}, {y, y}}; }

Curve onePoint(double x, double y) { return Curve{{x}, {y}}; }

// A curve of the engine's figures as the figures draw it.
Curve curveOf(const EngineFigures::Curve& c) { return Curve{c.x, c.y}; }

// The same on logarithmic axes.
Curve logCurveOf(const EngineFigures::Curve& c) {
  Curve out;
  for (std::size_t k = 0; k < c.x.size(); ++k) {
    out.x.push_back(std::log10(c.x[k]));
    out.y.push_back(std::log10(c.y[k]));
  }
  return out;
}

Curve logPoint(EngineFigures::Point p) { return onePoint(std::log10(p.x), std::log10(p.y)); }

// PB and PBs over the deck's speeds, the MCR and CSR lines, and the three
// speeds marked where they are found: all as the match's figures give them.
void drawSpeedPower(const PlotData& data, Drawing& d) {
  const EngineFigures& e = *data.engine;
  const Curve PB = curveOf(e.trial), PBs = curveOf(e.service);
  const Range x = xRangeOf(PB.x);
  const Curve mcr = level(x, e.mcr), csr = level(x, e.csr);
  const Curve trialMcr = onePoint(e.trialMcr.x, e.trialMcr.y), trialCsr = onePoint(e.trialCsr.x, e.trialCsr.y),
              service = onePoint(e.serviceCsr.x, e.serviceCsr.y);
  const Range y = rangeOf({&PB, &PBs, &mcr}, true);
  // Each speed's value in its legend entry, so that no label lies on a curve.
  auto labelled = [](const char* what, double V) {
    char text[64];
    std::snprintf(text, sizeof text, "%s, %.2f kn", what, V);
    return std::string(text);
  };
  const std::string atMcr = labelled("trial speed at MCR", e.trialMcr.x),
                    atCsr = labelled("trial speed at CSR", e.trialCsr.x),
                    inService = labelled("service speed at CSR", e.serviceCsr.x);
  const std::vector<Series> series = {{"PB = PDk / etaS, trial", kBlue, 1, 0, &PB},
                                      {"PBs = PB (1 + SM/100), service", kRed, 2, 0, &PBs},
                                      {"MCR", kBlack, 3, 0, &mcr},
                                      {"CSR = MCR (1 - EM/100)", kGrey, 4, 0, &csr},
                                      {atMcr.c_str(), kGreen, 0, 1, &trialMcr},
                                      {atCsr.c_str(), kOrange, 0, 2, &trialCsr},
                                      {inService.c_str(), kPurple, 0, 3, &service}};
  d.titles(data, "Speed and brake power on the engine");
  d.frame(x, y, "V (kn)", "P (kW)", false);
  for (const Series& s : series) d.draw(s, x, y);
  d.legend(series);
}

// The values of a logarithmic axis r (the other axis spanning other)
// spanning a decade or so: 1, 1.2, 1.5, 2, 2.5, 3, 4, 5, 6, 7, 8 and 9 times
// a power of ten (1, 1.5, 2, 3, 5 and 7 where coarse: long numbers along a
// narrow axis), each with its grid line and its number in format.
void logAxisLabels(Drawing& d, Range r, Range other, bool horizontal, const char* format, bool coarse = false) {
  static const std::vector<double> fine = {1, 1.2, 1.5, 2, 2.5, 3, 4, 5, 6, 7, 8, 9}, few = {1, 1.5, 2, 3, 5, 7};
  for (int decade = static_cast<int>(std::floor(r.low)); decade <= static_cast<int>(std::ceil(r.high)); ++decade) {
    for (double m : coarse ? few : fine) {
      const double value = m * std::pow(10.0, decade), at = std::log10(value);
      if (at < r.low || at > r.high) continue;
      const double where = (at - r.low) / (r.high - r.low);
      char text[32];
      std::snprintf(text, sizeof text, format, value);
      d.pls().col0(kGrey);
      d.pls().lsty(2);
      d.pls().width(0.5);
      PLFLT gx[2], gy[2];
      if (horizontal) gx[0] = gx[1] = at, gy[0] = other.low, gy[1] = other.high;
      else gy[0] = gy[1] = at, gx[0] = other.low, gx[1] = other.high;
      d.pls().line(2, gx, gy);
      d.pls().lsty(1);
      d.pls().width(1.0);
      d.pls().col0(kBlack);
      if (horizontal) d.pls().mtex("b", 1.5, where, 0.5, text);
      else d.pls().mtex("lv", 0.8, where, 1.0, text);
    }
  }
}

// The index against the deadweight on logarithmic axes: the reference
// line, the EEDI's required line of each phase and the EEXI's, the ship's
// attained EEDI and EEXI, and the EEXI at the power limit.
void drawEfficiency(const PlotData& data, Drawing& d) {
  const efficiency::EfficiencyFigure& f = *data.efficiency;
  std::vector<Curve> phases;
  phases.reserve(f.eediRequired.size());
  for (const auto& [phase, curve] : f.eediRequired) phases.push_back(logCurveOf(curve));
  const Curve reference = logCurveOf(f.reference), eexi = logCurveOf(f.eexiRequired);
  const Curve eediPoint = logPoint(f.eedi), eexiPoint = logPoint(f.eexi);
  const Curve limitPoint = f.limit ? logPoint(*f.limit) : Curve{};
  static const char* const phaseLabels[] = {"EEDI required, phase 0", "EEDI required, phase 1",
                                            "EEDI required, phase 2", "EEDI required, phase 3"};
  static const Colour phaseColours[] = {kGrey, kTeal, kOrange, kRed};
  std::vector<Series> series = {{"reference line a b^-c", kBlack, 1, 0, &reference}};
  for (std::size_t k = 0; k < phases.size(); ++k) {
    const int phase = f.eediRequired[k].first;
    series.push_back({phaseLabels[phase], phaseColours[phase], static_cast<PLINT>(2 + phase), 0, &phases[k]});
  }
  series.push_back({"EEXI required", kPurple, 1, 0, &eexi});
  series.push_back({"attained EEDI", kBlue, 0, 2, &eediPoint});
  series.push_back({"attained EEXI", kGreen, 0, 3, &eexiPoint});
  if (f.limit) series.push_back({"EEXI at the power limit", kBrown, 0, 4, &limitPoint});
  const Range x{std::log10(f.dwt.low), std::log10(f.dwt.high)};
  const Range y{std::log10(f.index.low), std::log10(f.index.high)};
  d.titles(data, "Energy efficiency index");
  d.pls().wind(x.low, x.high, y.low, y.high);
  d.pls().col0(kBlack);
  d.pls().box("bclst", 0, 0, "bclst", 0, 0);
  logAxisLabels(d, x, y, true, "%.0f", true);
  logAxisLabels(d, y, x, false, "%g");
  d.pls().mtex("b", 3.2, 0.5, 0.5, "deadweight (t)");
  d.pls().mtex("l", 5.0, 0.5, 0.5, "index (g CO2 / t nm)");
  for (const Series& s : series) d.draw(s, x, y);
  d.legend(series, {}, false);
}

// Power against revolutions on logarithmic axes: the engine's propeller
// curve through MCR, the light-running curve, the ship's trial curve over
// the deck's speeds, MCR, CSR on the engine curve and the trial point at
// CSR, over the extent the match's figures give.
void drawLoadDiagram(const PlotData& data, Drawing& d) {
  const EngineFigures& e = *data.engine;
  const Curve trial = logCurveOf(e.ship), engineCurve = logCurveOf(e.engineCurve),
              lightCurve = logCurveOf(e.lightCurve);
  const Curve mcr = logPoint(e.mcrPoint), csr = logPoint(e.csrPoint), atCsr = logPoint(e.trialAtCsr);
  const Curve speedLimit = logCurveOf(e.speedLimit), mcrLimit = logCurveOf(e.mcrLimit),
              overload = logCurveOf(e.overload), torque = logCurveOf(e.torque);
  const Range x{std::log10(e.revolutions.low), std::log10(e.revolutions.high)};
  const Range y{std::log10(e.power.low), std::log10(e.power.high)};
  const std::vector<Series> series = {{"engine propeller curve through MCR", kBlack, 1, 0, &engineCurve},
                                      {"light-running curve (LR)", kGrey, 2, 0, &lightCurve},
                                      {"ship on trial (Nk, PB)", kBlue, 3, 1, &trial},
                                      {"speed limit", kBrown, 4, 0, &speedLimit},
                                      {"MCR, and 110 % overload", kPurple, 5, 0, &mcrLimit},
                                      {"", kPurple, 5, 0, &overload},
                                      {"constant torque through MCR", kTeal, 6, 0, &torque},
                                      {"MCR", kRed, 0, 2, &mcr},
                                      {"CSR on the engine curve", kOrange, 0, 3, &csr},
                                      {"trial point at CSR", kGreen, 0, 4, &atCsr}};
  d.titles(data, "Engine load diagram");
  d.pls().wind(x.low, x.high, y.low, y.high);
  d.pls().col0(kBlack);
  d.pls().box("bclst", 0, 0, "bclst", 0, 0);
  logAxisLabels(d, x, y, true, "%.0f");
  logAxisLabels(d, y, x, false, "%.0f");
  d.pls().mtex("b", 3.2, 0.5, 0.5, "n (1/min)");
  d.pls().mtex("l", 6.6, 0.5, 0.5, "P (kW)");
  for (const Series& s : series) d.draw(s, x, y);
  // One entry a kind of line: the overload is the MCR line's.
  std::vector<Series> named;
  for (const Series& s : series)
    if (*s.label != '\0') named.push_back(s);
  d.legend(named, {}, true);
}

// The objective of each blade count above, Keller's AE/A0 beneath, on the
// feasible candidates; the chosen screw marked, the chosen count's
// feasible range between two dotted lines.
void drawPropeller(const PlotData& data, Drawing& d) {
  const PropellerPlot& p = *data.propellerDesign;
  // The abscissa over what is drawn, the feasible candidates of every
  // count, within the range searched: not the searched range's empty start.
  double drawnLow = 1e300, drawnHigh = -1e300;
  for (const PropellerPlot::Blades& b : p.blades)
    if (b.feasibleHigh >= b.feasibleLow && !b.objective.empty())
      drawnLow = std::min(drawnLow, b.feasibleLow), drawnHigh = std::max(drawnHigh, b.feasibleHigh);
  Range x{p.low, p.high > p.low ? p.high : p.low + 1};
  if (drawnHigh > drawnLow) {
    const double pad = 0.04 * (drawnHigh - drawnLow);
    x = Range{std::max(p.low, drawnLow - pad), std::min(x.high, drawnHigh + pad)};
  }
  static const Colour colours[] = {kBlue, kRed, kGreen, kOrange, kPurple, kTeal};
  std::vector<const Curve*> objectives, areas;
  for (const PropellerPlot::Blades& b : p.blades) {
    for (const Curve& c : b.objective) objectives.push_back(&c);
    for (const Curve& c : b.area) areas.push_back(&c);
  }
  const Curve chosen = onePoint(p.x, p.y), chosenArea = onePoint(p.x, p.AEA0);
  objectives.push_back(&chosen);
  areas.push_back(&chosenArea);
  // Ranges over every run, with a margin.
  auto spanOf = [](const std::vector<const Curve*>& curves, double extraLow, double extraHigh) {
    double low = 1e300, high = -1e300;
    for (const Curve* c : curves)
      for (double v : c->y) low = std::min(low, v), high = std::max(high, v);
    low = std::min(low, extraLow), high = std::max(high, extraHigh);
    const double pad = high > low ? 0.06 * (high - low) : 1.0;
    return Range{low - pad, high + pad};
  };
  const Range y = spanOf(objectives, 1e300, -1e300);
  const Range ya = p.lowerIsArea ? spanOf(areas, 0.30, 1.05) : spanOf(areas, 1e300, -1e300);
  const std::string title = "Propeller " + p.summary;
  d.titles(data, title.c_str());
  std::vector<Series> legend;
  std::vector<std::string> names;
  names.reserve(p.blades.size() + 1);
  // Each count by its feasible range.
  const char* unit = std::string(p.xLabel) == "D (m)" ? " m" : "";
  for (const PropellerPlot::Blades& b : p.blades) {
    char name[120];
    if (b.objective.empty()) std::snprintf(name, sizeof name, "Z = %d, none feasible", b.Z);
    else std::snprintf(name, sizeof name, "Z = %d, feasible %.2f to %.2f%s", b.Z, b.feasibleLow, b.feasibleHigh, unit);
    names.push_back(name);
  }
  char feasible[120] = "";
  Curve edgeLow, edgeHigh;
  for (const PropellerPlot::Blades& b : p.blades) {
    if (b.Z != p.Z) continue;
    std::snprintf(feasible, sizeof feasible, "Z = %d's range, chosen", b.Z);
    edgeLow = Curve{{b.feasibleLow, b.feasibleLow}, {y.low, y.high}};
    edgeHigh = Curve{{b.feasibleHigh, b.feasibleHigh}, {y.low, y.high}};
  }
  // The legends right of the panels, clear of the curves wherever they lie.
  d.viewport(0.10, 0.60, 0.40, 0.78);
  d.frame(x, y, nullptr, p.yLabel, false);
  for (std::size_t k = 0; k < p.blades.size(); ++k) {
    const Colour colour = colours[k % 6];
    for (const Curve& c : p.blades[k].objective) d.draw(Series{"", colour, 1, 0, &c}, x, y);
    legend.push_back(Series{names[k].c_str(), colour, 1, 0, nullptr});
  }
  d.draw(Series{"", kGrey, 3, 0, &edgeLow}, x, y);
  d.draw(Series{"", kGrey, 3, 0, &edgeHigh}, x, y);
  d.draw(Series{"", kBlack, 0, 1, &chosen}, x, y);
  legend.push_back(Series{feasible, kGrey, 3, 0, nullptr});
  legend.push_back(Series{"the chosen screw", kBlack, 0, 1, nullptr});
  d.legend(legend);
  // Keller's blade area beneath, with the series' limits; for a given
  // diameter the revolutions instead.
  const Curve most = level(x, 1.05), least = level(x, 0.30);
  d.viewport(0.10, 0.60, 0.11, 0.34);
  d.frame(x, ya, p.xLabel, p.lowerLabel, false);
  for (std::size_t k = 0; k < p.blades.size(); ++k)
    for (const Curve& c : p.blades[k].area) d.draw(Series{"", colours[k % 6], 1, 0, &c}, x, ya);
  if (p.lowerIsArea) {
    d.draw(Series{"", kGrey, 2, 0, &most}, x, ya);
    d.draw(Series{"", kGrey, 4, 0, &least}, x, ya);
  }
  d.draw(Series{"", kBlack, 0, 1, &chosenArea}, x, ya);
  if (p.lowerIsArea)
    d.legend({Series{"1.05, the series' most", kGrey, 2, 0, nullptr},
              Series{"0.30, the series' least", kGrey, 4, 0, nullptr}});
}

}  // namespace

const char* figureName(Figure figure) {
  switch (figure) {
    case Figure::Power: return "power";
    case Figure::Resistance: return "resistance";
    case Figure::OpenWater: return "open-water";
    case Figure::SpeedPower:
      return "speed-power";
    case Figure::LoadDiagram:
      return "load-diagram";
    case Figure::Propeller:
      return "propeller";
    case Figure::Efficiency:
      return "efficiency";
  }
  return "";
}

const char* formatExtension(FigureFormat format) {
  switch (format) {
    case FigureFormat::Svg: return "svg";
    case FigureFormat::Png: return "png";
    case FigureFormat::Pdf: return "pdf";
  }
  return "";
}

void drawFigure(Figure figure, const PlotData& data, FigureFormat format, const std::string& path) {
  Drawing d(format, path,
            figure == Figure::Resistance || figure == Figure::OpenWater || figure == Figure::Propeller ||
                figure == Figure::Efficiency);
  if ((figure == Figure::SpeedPower || figure == Figure::LoadDiagram) && !data.engine) return;
  if (figure == Figure::Propeller && !data.propellerDesign) return;
  if (figure == Figure::Efficiency && !data.efficiency) return;
  switch (figure) {
    case Figure::Power: drawPower(data, d); break;
    case Figure::Resistance: drawResistance(data, d); break;
    case Figure::OpenWater: drawOpenWater(data, d); break;
    case Figure::SpeedPower:
      drawSpeedPower(data, d);
      break;
    case Figure::LoadDiagram:
      drawLoadDiagram(data, d);
      break;
    case Figure::Propeller:
      drawPropeller(data, d);
      break;
    case Figure::Efficiency:
      drawEfficiency(data, d);
      break;
  }
}

}  // namespace zevivad
