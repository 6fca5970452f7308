// zevivad-plot: the speed-power curves, the resistance coefficients and the
// open-water diagram of a deck as figures, computed as zevivad computes them.

#include <fenv.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "efficiency/efficiency_figure.h"
#include "efficiency/efficiency_options.h"
#include "match/engine_match.h"
#include "match/engine_options.h"
#include "sweep/base_deck.h"
#include "propeller/propeller_options.h"
#include "cli/output.h"
#include "companion/prepared_deck.h"
#include "cli/program_end.h"
#include "companion/results_table.h"
#include "companion/text_encoding.h"
#include "files/system_platform.h"
#include "plot/figures.h"

namespace {

using namespace zevivad;
namespace fs = std::filesystem;

// Turns a command line and a deck into figure files. The options are checked into PlotSettings
// first; then the deck is prepared, the optional engine match and propeller search are solved, and
// the whole calculation is run, so that drawing starts only once every number is in PlotData. The
// match and the search must come before computed(), which switches the floating-point traps off
// for the rest of the run. Each figure is paired with its path as a Target, and draw() puts the
// files in place after all of them have been drawn.
constexpr const char* kProgram = "zevivad-plot";

constexpr const char* kUsage =
    "usage: zevivad-plot [-o OUTPUT] [--format svg|png|pdf] [--only FIG]\n"
    "                    [--mcr KW --rpm N [--sea-margin PCT] [--engine-margin PCT]\n"
    "                    [--light-running PCT] [--shaft-efficiency E] [--speed-limit PCT]] DECK\n"
    "\n"
    "Computes the deck as zevivad does and draws its figures, without\n"
    "touching ZEVIVAD.PRT or ZEVIVAD.TMP:\n"
    "  power       PE, PD, PDk (kW) and N, Nk (1/min) against V (kn)\n"
    "  resistance  the resistance coefficients x 1000, stacked up to CT\n"
    "  open-water  the measured diagram, the fitted and full-scale curves and\n"
    "              the operating point of every speed (not for a one-point\n"
    "              diagram)\n"
    "  with an engine (--mcr, --rpm and the margins as zevivad-match takes them):\n"
    "  speed-power   PB and PBs against V, the MCR and CSR lines and the three\n"
    "                speeds of zevivad-match marked\n"
    "  load-diagram  power against revolutions, both logarithmic: the engine's\n"
    "                propeller curve and the light-running curve through MCR,\n"
    "                the ship's trial curve, MCR, CSR and the trial point at CSR\n"
    "\n"
    "  with --propeller and a design condition as zevivad-propeller takes it\n"
    "  (--speed V --rpm N, --speed V --diameter D, or --mcr KW --rpm N, with\n"
    "  --blades, --min-diameter, --max-diameter, --keller-k):\n"
    "  propeller     the search: the objective of each blade count against D\n"
    "                (P/D for a given diameter), its feasible range and the\n"
    "                chosen screw, and AE/A0 by Keller's criterion beneath\n"
    "\n"
    "  with --efficiency and a ship as zevivad-efficiency takes it (--type,\n"
    "  --dwt, --mcr and its options):\n"
    "  efficiency    the index against the deadweight: the reference line, the\n"
    "                EEDI's required line by phase and the EEXI's, the ship's\n"
    "                attained EEDI and EEXI and the EEXI at the power limit\n"
    "\n"
    "  -o OUTPUT   the directory for the figures (default: the deck's); with\n"
    "              --only, also a file name, whose extension gives the format\n"
    "  --format F  svg (the default), png or pdf\n"
    "  --only FIG  draw only that figure\n"
    "  -h, --help  this text\n"
    "\n"
    "The figures are DECKSTEM-power.svg, DECKSTEM-resistance.svg and\n"
    "DECKSTEM-open-water.svg. A deck that zevivad would end with a failure\n"
    "ends the same way, and no figure is left half-written.\n";

// Serves both the --format value and the extension of a file named by -o, the latter without its
// dot. The match is exact, so "SVG" and an empty name give nothing.
std::optional<FigureFormat> formatNamed(const std::string& name) {
  if (name == "svg") return FigureFormat::Svg;
  if (name == "png") return FigureFormat::Png;
  if (name == "pdf") return FigureFormat::Pdf;
  return std::nullopt;
}

constexpr Figure kFigures[] = {Figure::Power,       Figure::Resistance, Figure::OpenWater, Figure::SpeedPower,
                               Figure::LoadDiagram, Figure::Propeller,  Figure::Efficiency};

bool isEngineFigure(Figure f) { return f == Figure::SpeedPower || f == Figure::LoadDiagram; }

// Compares with figureName, which also supplies the file names, so --only and the names of the
// figures share one spelling.
std::optional<Figure> figureNamed(const std::string& name) {
  for (Figure f : kFigures)
    if (name == figureName(f)) return f;
  return std::nullopt;
}

struct Target {
  Figure figure;
  std::string path;
};

// A whole file's bytes; empty when it cannot be read.
std::string readWhole(const std::string& path) {
  // Binary, so that PNG and PDF bytes come through unchanged. A file that does not open adds
  // nothing to the stream, and draw() takes the empty result as a failed figure.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace

namespace {

// What the command line asks for, every option checked.
struct PlotSettings {
  std::string deckName;
  FigureFormat format = FigureFormat::Svg;
  std::optional<Figure> only;
  fs::path directory;  // where the figures go
  std::string file;    // with --only: a file named by -o
  std::optional<EngineSettings> engine;  // --mcr and --rpm given
  std::optional<PropellerRequest> propeller;  // --propeller
  std::optional<efficiency::EfficiencySettings> efficiency;  // --efficiency
};

// Where figure f goes: the file -o names, or STEM-FIGURE.EXT in the
// directory.
std::string targetPath(const PlotSettings& settings, Figure f) {
  // A named file wins over the directory and the stem. Otherwise runs/ship.dat with PNG gives
  // runs/ship-power.png; only the last extension is dropped, so a.b.dat gives a.b-power.png.
  if (!settings.file.empty()) return settings.file;
  const std::string stem = fs::path(settings.deckName).stem().string();
  return (settings.directory / (stem + "-" + figureName(f) + "." + formatExtension(settings.format))).string();
}

PlotSettings settingsOf(const CommandLine& line) {
  PlotSettings settings;
  settings.deckName = onlyDeck(line, kProgram);
  std::optional<FigureFormat> format;
  if (line.has("format")) {
    format = formatNamed(line.value("format"));
    if (!format) endWithUsageError(kProgram, "--format takes svg, png or pdf, not '" + line.value("format") + "'");
  }
  if (line.has("only")) {
    settings.only = figureNamed(line.value("only"));
    if (!settings.only)
      endWithUsageError(kProgram, "--only takes power, resistance or open-water, not '" + line.value("only") + "'");
  }
  settings.directory = fs::path(settings.deckName).parent_path();
  if (line.has("o")) {
    const std::string output = outputName(line, kProgram, "a directory or file name");
    std::error_code ec;
    if (fs::is_directory(output, ec)) {
      settings.directory = output;
    } else if (!settings.only) {
      endWithUsageError(kProgram, "-o " + output + " is not a directory (a file name needs --only)");
    } else {
      settings.file = output;
      std::string extension = fs::path(output).extension().string();
      if (!extension.empty()) extension.erase(0, 1);
      if (auto named = formatNamed(extension)) {
        if (format && *format != *named)
          endWithUsageError(kProgram, "-o " + output + " does not end in ." + formatExtension(*format));
        format = named;
      } else if (!extension.empty()) {
        endWithUsageError(kProgram, "-o " + output + ": ." + extension + " is not a format of the figures (svg, png, pdf)");
      }
    }
  }
  settings.format = format.value_or(FigureFormat::Svg);
  // With --propeller, --rpm alone is the design's revolutions; --mcr is
  // the engine of its condition and of the engine's figures.
  if (line.has("propeller")) settings.propeller = propellerOrEnd(line, kProgram, true);
  else
    for (const char* option : {"speed", "diameter", "blades", "min-diameter", "max-diameter", "keller-k"})
      if (line.has(option)) endWithUsageError(kProgram, std::string("--") + option + " goes with --propeller");
  if (line.has("efficiency")) {
    settings.efficiency = efficiency::efficiencyOrEnd(line, kProgram);
  } else {
    for (const char* option : {"type", "dwt", "mcr-limit", "phase", "reduction", "fuel", "aux-fuel", "sfc",
                               "aux-sfc", "fw", "speeds"})
      if (line.has(option)) endWithUsageError(kProgram, std::string("--") + option + " goes with --efficiency");
  }
  // An engine's figures with --mcr and --rpm (the efficiency's --rpm is
  // its service point, and draws them too).
  if ((!settings.propeller || line.has("mcr")) && !(settings.efficiency && !line.has("rpm")))
    settings.engine = engineOrEnd(line, kProgram, false);
  if (settings.only && isEngineFigure(*settings.only) && !settings.engine)
    endWithUsageError(kProgram, std::string("--only ") + figureName(*settings.only) + " needs --mcr and --rpm");
  if (settings.only && *settings.only == Figure::Propeller && !settings.propeller)
    endWithUsageError(kProgram, "--only propeller needs --propeller and a design condition");
  if (settings.only && *settings.only == Figure::Efficiency && !settings.efficiency)
    endWithUsageError(kProgram, "--only efficiency needs --efficiency and a ship");
  // No figure is ever drawn over the deck.
  for (Figure f : kFigures)
    if (!settings.only || f == *settings.only)
      refuseOutputOverInput(kProgram, "-o", targetPath(settings, f), settings.deckName);
  return settings;
}

// The design's search as the figure draws it: each blade count's feasible
// candidates in runs of neighbours along the abscissa.
PropellerPlot propellerPlot(const PropellerCondition& condition, const PropellerDesign& design) {
  using Kind = PropellerCondition::Kind;
  PropellerPlot p;
  const bool overPitch = condition.kind == Kind::SpeedAndDiameter;
  const bool engine = condition.kind == Kind::Engine;
  p.xLabel = overPitch ? "P/D" : "D (m)";
  p.yLabel = engine ? "trial V at CSR (kn)" : "PDk (kW)";
  p.lowerLabel = overPitch ? "Nk (1/min)" : "AE/A0";
  p.lowerIsArea = !overPitch;
  auto lowerOf = [&](const PropellerCandidate& c) { return overPitch ? c.at.Nk : c.AEA0; };
  auto xOf = [&](const PropellerCandidate& c) { return overPitch ? c.pitchRatio : c.D; };
  auto yOf = [&](const PropellerCandidate& c) { return engine ? c.V : c.at.PDk; };
  p.low = overPitch ? kBSeriesLeastPitchRatio : design.minDiameter;
  p.high = overPitch ? kBSeriesMostPitchRatio : design.maxDiameter;
  for (const PropellerCandidate& b : design.byBlades) {
    PropellerPlot::Blades blades;
    blades.Z = b.Z;
    std::vector<const PropellerCandidate*> own;
    for (const PropellerCandidate& c : design.candidates)
      if (c.Z == b.Z) own.push_back(&c);
    std::stable_sort(own.begin(), own.end(),
                     [&](const PropellerCandidate* a, const PropellerCandidate* c) { return xOf(*a) < xOf(*c); });
    bool running = false, any = false;
    for (const PropellerCandidate* c : own) {
      if (!c->feasible()) {
        running = false;
        continue;
      }
      if (!running) blades.objective.emplace_back(), blades.area.emplace_back();
      running = true;
      blades.objective.back().x.push_back(xOf(*c));
      blades.objective.back().y.push_back(yOf(*c));
      blades.area.back().x.push_back(xOf(*c));
      blades.area.back().y.push_back(lowerOf(*c));
      if (!any) blades.feasibleLow = xOf(*c);
      blades.feasibleHigh = xOf(*c);
      any = true;
    }
    p.blades.push_back(std::move(blades));
  }
  const PropellerCandidate& c = design.chosen;
  p.Z = c.Z;
  p.x = xOf(c);
  p.y = yOf(c);
  p.AEA0 = lowerOf(c);
  char text[200];
  std::snprintf(text, sizeof text, "Z %d, D %.2f m, P/D %.3f, AE/A0 %.4f", c.Z, c.D, c.pitchRatio, c.AEA0);
  p.summary = text;
  return p;
}

// Everything zevivad computes, in its order, before anything is drawn; the
// open-water curves sampled after, as the figures' own arithmetic.
PlotData computed(const PreparedDeck& deck) {
  const Calculation& calculation = *deck.calculation;
  PlotData data;
  data.objectTitle = utf8Text(titleText(calculation.deck().objectTitle));
  data.calculationTitle = utf8Text(titleText(calculation.deck().calculationTitle));
  // An IJ of 1 is a one-point diagram, which gets no open-water curves and no open-water figure.
  data.propeller = calculation.deck().IJ != 1;
  struct Collect : SpeedVisitor {
    // A reference to data.speeds: the visitor fills the plot data directly while the run goes on,
    // one entry for each speed reported, in the order reported.
    std::vector<SpeedResult>& speeds;
    explicit Collect(std::vector<SpeedResult>& into) : speeds(into) {}
    void speedDone(std::int64_t, const SpeedEvaluation& speed) override {
      speeds.push_back(storedResult(speed.result));
    }
  } collect(data.speeds);
  runAsTheProgram(calculation, deck.range, &collect);
  // The curves and the drawing are the figures' own: nothing there may end
  // the run as a fault of the method would.
  fedisableexcept(FE_ALL_EXCEPT);
  // Must follow the run and the switching off of the traps, so that an exceptional value in the
  // sampling does not end the program.
  if (data.propeller) sampleOpenWater(calculation, 201, data);
  return data;
}

// Whether a figure file of this size was drawn whole: not empty, and not
// cut at the process's file-size limit, where the drawing library's writes
// fail without a word.
bool drawnWhole(const std::string& path) {
  struct stat written {};
  // A file that cannot be examined counts as not drawn.
  if (::stat(path.c_str(), &written) != 0 || written.st_size == 0) return false;
  rlimit limit{};
  // Without a readable or finite limit, any file that is not empty passes. Otherwise its size must
  // be below the limit: at a limit of 1000 bytes, 999 passes and 1000 is taken as cut.
  return ::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
         static_cast<rlim_t>(written.st_size) < limit.rlim_cur;
}

// Each figure is drawn under a temporary name and put in place whole; one
// for a target that is no regular file (a pipe, a terminal, /dev/null) is
// drawn into a temporary file of its own and then written to the target,
// opened once, as a stream.
void draw(const std::vector<Target>& targets, const PlotData& data, FigureFormat format) {
  // Holds the finished figures until the last one is drawn, so a failure at the third leaves the
  // first two out of place as well.
  std::vector<std::unique_ptr<PartialFile>> drawn;
  for (const Target& t : targets) {
    auto partial = PartialFile::create(t.path);
    if (!partial.ok()) endWithFailure(partial.failure());
    PartialFile& target = *partial.value();
    if (target.inPlace()) {
      // The process id keeps two runs at the same time from sharing the scratch file.
      const fs::path scratch =
          fs::temp_directory_path() / ("zevivad-plot-" + std::to_string(::getpid()) + "." + formatExtension(format));
      auto staged = PartialFile::create(scratch.string());
      if (!staged.ok()) endWithFailure(staged.failure());
      // drawFigure opens the file by its path, so the descriptor is not needed here.
      staged.value()->closeFd();
      drawFigure(t.figure, data, format, staged.value()->temporaryPath());
      // Read whole before a byte goes to the target, so a cut drawing sends nothing down the
      // stream. The close is part of the test below because a write error may show only then.
      const std::string bytes =
          drawnWhole(staged.value()->temporaryPath()) ? readWhole(staged.value()->temporaryPath()) : std::string();
      if (bytes.empty() || !writeAllBytes(target.fd(), bytes.data(), bytes.size()) || !target.closeFd())
        endWithFailure(Failure::file(FailureCode::F6503, Statement::Write, t.path));
      drawn.push_back(std::move(partial.value()));
      continue;  // the staged file is removed with it
    }
    target.closeFd();
    drawFigure(t.figure, data, format, target.temporaryPath());
    if (!drawnWhole(target.temporaryPath()))
      endWithFailure(Failure::file(FailureCode::F6503, Statement::Write, t.path));
    drawn.push_back(std::move(partial.value()));
  }
  // Committed in drawing order; a failure ends the run there, with the figures before it already
  // in place.
  for (auto& figure : drawn) {
    if (!figure->commit()) endWithFailure(Failure::file(FailureCode::F6503, Statement::Write, figure->path()));
  }
}

}  // namespace

static int body(int argc, char** argv) {
  std::vector<OptionRule> rules = {{"o", true}, {"format", true}, {"only", true}, {"propeller"}, {"efficiency"}};
  for (const OptionRule& rule : propellerOptionRules()) rules.push_back(rule);
  for (const OptionRule& rule : efficiency::efficiencyOptionRules())
    if (std::none_of(rules.begin(), rules.end(), [&](const OptionRule& r) { return r.name == rule.name; }))
      rules.push_back(rule);
  const CommandLine line = commandLineOrEnd(argc, argv, kProgram, kUsage, rules);
  installInterruptHandling();
  const PlotSettings settings = settingsOf(line);

  installCompanionFaultHandling();
  SystemFileSystem files;
  auto prepared = prepareDeck(files, settings.deckName);
  if (auto* end = std::get_if<DeckEnd>(&prepared)) endAsTheProgram(*end);
  // The speeds zevivad-match finds, on the method with its traps as the
  // run has them, before the figures' own arithmetic.
  std::optional<EngineMatch> matched;
  if (settings.engine) {
    const PreparedDeck& deck = std::get<PreparedDeck>(prepared);
    if (deck.calculation->deck().IJ == 1)
      endWithUsageError(kProgram, "a deck of a one-point diagram has no propeller to match");
    auto match = matchEngine(*deck.calculation, deck.range, *settings.engine);
    if (auto* mistake = std::get_if<std::string>(&match)) {
      std::fprintf(stderr, "%s: %s\n", kProgram, mistake->c_str());
      return 1;
    }
    matched = std::get<EngineMatch>(std::move(match));
  }
  std::optional<PropellerPlot> propeller;
  if (settings.propeller) {
    std::string failure;
    auto base = BaseDeck::read(settings.deckName, &failure);
    if (!base) {
      std::fputs(failure.c_str(), stderr);
      return 1;
    }
    auto designed =
        designPropeller(*base, settings.deckName, settings.propeller->condition, settings.propeller->bounds);
    if (auto* none = std::get_if<NoPropeller>(&designed)) {
      if (none->mistake) endWithUsageError(kProgram, none->message);
      std::fprintf(stderr, "%s: %s\n", kProgram, none->message.c_str());
      return 1;
    }
    propeller = propellerPlot(settings.propeller->condition, std::get<PropellerDesign>(designed));
  }
  std::optional<efficiency::EfficiencyFigure> efficiencyFigure;
  if (settings.efficiency) {
    const PreparedDeck& deck = std::get<PreparedDeck>(prepared);
    auto answer = efficiency::efficiencyOf(*deck.calculation, deck.range, *settings.efficiency);
    if (auto* mistake = std::get_if<std::string>(&answer)) {
      std::fprintf(stderr, "%s: %s\n", kProgram, mistake->c_str());
      return 1;
    }
    efficiencyFigure =
        efficiency::efficiencyFigure(*settings.efficiency, std::get<efficiency::EfficiencyAnswer>(answer));
  }
  PlotData data = computed(std::get<PreparedDeck>(prepared));
  data.efficiency = efficiencyFigure;
  // The match's figures over the speeds as the report prints them.
  if (matched) data.engine = engineFigures(*settings.engine, *matched, data.speeds);
  data.propellerDesign = propeller;

  std::vector<Target> targets;
  for (Figure f : kFigures) {
    if (settings.only && f != *settings.only) continue;
    if (isEngineFigure(f) && !data.engine) continue;
    if (f == Figure::Propeller && !data.propellerDesign) continue;
    if (f == Figure::Efficiency && !data.efficiency) continue;
    if (f == Figure::OpenWater && !data.propeller) {
      std::fprintf(stderr, "%s: %s: a one-point diagram is not analysed; no open-water figure\n", kProgram,
                   settings.deckName.c_str());
      continue;
    }
    targets.push_back({f, targetPath(settings, f)});
  }
  draw(targets, data, settings.format);
  return 0;
}

int main(int argc, char** argv) { return zevivad::runGuarded("zevivad-plot", body, argc, argv); }
