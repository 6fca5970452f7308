// zevivad-plot run as a program: what its figures hold, read from the SVG
// it writes, and its ends against zevivad's.

#include <gtest/gtest.h>

#include "companion/text_encoding.h"

#include <map>

#include "tests/fixtures/deck_text.h"
#include "tests/fixtures/program_run.h"

namespace zevivad {
namespace {

using fixtures::Outcome;
using fixtures::readFile;
using fixtures::RunDirectory;
namespace fs = std::filesystem;

// Both paths come from macros that the build must define; the tests start the programs as separate
// processes.
const fs::path kPlot = ZEVIVAD_PLOT_BINARY;
const fs::path kProgram = ZEVIVAD_BINARY;

// The texts of an SVG figure, character references decoded, and its filled
// shapes counted by colour.
struct Svg {
  std::vector<std::string> texts;
  // Plotted points appear as filled polylines, so a count in this map is the number of markers in
  // that colour.
  std::map<std::string, int> filledShapes;  // polylines with a fill, by colour
  std::map<std::string, int> strokes;       // unfilled polylines, by colour

  // A plain text search and not an XML parser: it relies on each tspan being closed by its own tag
  // and each polyline ending in "/>". Both loops resume at the end of the element just read, and
  // the second one starts again from the beginning of the text.
  explicit Svg(const std::string& text) {
    for (std::size_t at = 0; (at = text.find("<tspan", at)) != std::string::npos;) {
      // Starting after the next '>' skips the tspan's own attributes, so only the text between the
      // tags is kept.
      const std::size_t open = text.find('>', at) + 1, close = text.find("</tspan>", open);
      texts.push_back(decode(text.substr(open, close - open)));
      at = close;
    }
    for (std::size_t at = 0; (at = text.find("<polyline", at)) != std::string::npos;) {
      const std::size_t end = text.find("/>", at);
      const std::string attributes = text.substr(at, end - at);
      const std::string fill = attribute(attributes, "fill"), stroke = attribute(attributes, "stroke");
      // A polyline with a fill counts as a shape even if it has a stroke too. Only those without a
      // fill, or with "none", reach the strokes, so markers do not swell the count of lines.
      if (!fill.empty() && fill != "none") ++filledShapes[fill];
      else if (!stroke.empty()) ++strokes[stroke];
      at = end;
    }
  }
  // The value of an attribute, which follows a blank or a line end.
  static std::string attribute(const std::string& attributes, const std::string& name) {
    // The opening quote belongs to the key, so a search for stroke does not stop at stroke-width.
    std::string key = name;
    key += "=\"";
    for (std::size_t p = attributes.find(key); p != std::string::npos; p = attributes.find(key, p + 1)) {
      // The character before the match must be a separator; otherwise a longer name ending the
      // same way, such as data-fill for fill, would be taken. A rejected match moves the search on
      // by one character.
      if (p > 0 && (attributes[p - 1] == ' ' || attributes[p - 1] == '\n')) {
        const std::size_t begin = p + key.size();
        return attributes.substr(begin, attributes.find('"', begin) - begin);
      }
    }
    // A missing attribute and an empty one look the same to the caller, which treats both as not
    // set.
    return "";
  }
  // Character references (&#x54;) as UTF-8.
  static std::string decode(const std::string& s) {
    std::string out;
    // For "&#x54;h" the ';' is found at 5, the two digits "54" are read in base 16 and appended as
    // T, and the loop goes on at 6 with the h, which is copied as it stands.
    for (std::size_t i = 0; i < s.size();) {
      // Only hexadecimal references are decoded; a named one such as &amp; is copied unchanged, so
      // an expected text with such a character would have to be spelled that way.
      if (s.compare(i, 3, "&#x") != 0) {
        out += s[i++];
        continue;
      }
      const std::size_t end = s.find(';', i);
      appendUtf8(out, static_cast<std::uint32_t>(std::stoul(s.substr(i + 3, end - i - 3), nullptr, 16)));
      i = end + 1;
    }
    return out;
  }
  // The whole text of a tspan must be equal; a label that merely contains the words is not found.
  bool hasText(const std::string& t) const { return std::find(texts.begin(), texts.end(), t) != texts.end(); }
};

// The colours the figures give their quantities.
const char* kBlue = "#1F77B4";
// These strings are the keys of the colour maps, so they must match the SVG's spelling exactly,
// capital digits included.
const char* kRed = "#D62728";
const char* kGreen = "#2CA02C";
const char* kOrange = "#FF7F0E";
const char* kPurple = "#9467BD";
const char* kBlack = "#000000";

// One run without options must write all three figures, stay silent on both streams and leave
// neither the print file nor the scratch file. The markers are then counted by colour, since a
// label alone would not show that its points were drawn.
TEST(Plot, ThreeFiguresBesideTheDeckWithTitlesLabelsAndLegends) {
  RunDirectory dir;
  dir.copyDeck("container_ship.dat");
  const Outcome o = dir.runProgram(kPlot, "", {"container_ship.dat"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "");
  EXPECT_FALSE(dir.has("ZEVIVAD.PRT"));
  EXPECT_FALSE(dir.has("ZEVIVAD.TMP"));

  const Svg power(dir.get("container_ship-power.svg"));
  for (const char* t : {"KONTEJNERSKI BROD 205 M  -  OPTIMIZACIJA VIJKA V1", "Speed and power", "V (kn)", "P (kW)",
                        "N (1/min)", "PE, effective power", "PD, delivered power", "PDk, with cavitation",
                        "N, revolutions", "Nk, with cavitation"})
    EXPECT_TRUE(power.hasText(t)) << t;
  // The nine speeds as markers of PE, PD, PDk and N; Nk is a line alone.
  for (const char* colour : {kBlue, kRed, kOrange, kGreen}) EXPECT_EQ(power.filledShapes.at(colour), 9) << colour;
  EXPECT_EQ(power.filledShapes.count(kPurple), 0u);
  // A colour absent from the figure makes at() throw, which fails the test just as a count of 0
  // does.
  EXPECT_GT(power.strokes.at(kPurple), 0);

  const Svg resistance(dir.get("container_ship-resistance.svg"));
  for (const char* t : {"Resistance coefficients", "V (kn)", "C x 1000", "Fn", "CT, total", "CF, friction",
                        "CPV, viscous pressure", "CAPP, appendages", "CW, wave", "CPB, bulb", "CPT, transom",
                        "CA, correlation"})
    EXPECT_TRUE(resistance.hasText(t)) << t;
  EXPECT_EQ(resistance.filledShapes.at(kBlack), 9);  // the CT markers

  const Svg openWater(dir.get("container_ship-open-water.svg"));
  for (const char* t : {"Open-water diagram", "J", "KT, 10KQ, etaO", "KTm, measured", "10KQm, measured",
                        "etaO, measured", "KT, model fit", "10KQ, model fit", "etaO, model fit", "KT, full scale",
                        "10KQ, full scale", "etaO, full scale", "operating points"})
    EXPECT_TRUE(openWater.hasText(t)) << t;
  // The diagram's nine points of each measured quantity, and one operating
  // point for each of the nine speeds.
  EXPECT_EQ(openWater.filledShapes.at(kBlue), 9);
  EXPECT_EQ(openWater.filledShapes.at(kRed), 9);
  EXPECT_EQ(openWater.filledShapes.at(kGreen), 9);
  EXPECT_EQ(openWater.filledShapes.at(kBlack), 9);
  for (const char* colour : {kBlue, kRed, kGreen}) EXPECT_GT(openWater.strokes.at(colour), 2) << colour;
}

// The two runs share one directory, so the missing power figure is checked after the first run to
// show that --only held back the others.
TEST(Plot, OperatingPointsAreOnePerSpeed) {
  RunDirectory dir;
  dir.copyDeck("twin_screw.dat");
  ASSERT_EQ(dir.runProgram(kPlot, "", {"--only", "open-water", "twin_screw.dat"}).status, 0);
  const Svg openWater(dir.get("twin_screw-open-water.svg"));
  EXPECT_EQ(openWater.filledShapes.at(kBlack), 9);  // 20 to 36 kn by 2
  EXPECT_EQ(openWater.filledShapes.at(kBlue), 11);  // the diagram's points
  EXPECT_FALSE(dir.has("twin_screw-power.svg"));

  // Its transom is out of the water at every speed: no CPT in the legend.
  ASSERT_EQ(dir.runProgram(kPlot, "", {"--only", "resistance", "twin_screw.dat"}).status, 0);
  const Svg resistance(dir.get("twin_screw-resistance.svg"));
  EXPECT_TRUE(resistance.hasText("CPB, bulb"));
  EXPECT_FALSE(resistance.hasText("CPT, transom"));
}

// The lack of an open-water figure is not an error: the run ends with status 0, says so on
// standard error and still writes the other two. The power figure shrinks to the effective power,
// with one marker for each of 7 speeds.
TEST(Plot, OnePointDiagramHasPowerAloneAndNoOpenWaterFigure) {
  RunDirectory dir;
  dir.copyDeck("single_point.dat");
  // Made beforehand, so that -o names an existing directory; the figures in it then keep the names
  // derived from the deck. The PNG and PDF test gives -o a file name instead.
  fs::create_directory(dir / "figures");
  const Outcome o = dir.runProgram(kPlot, "", {"-o", "figures", "single_point.dat"});
  ASSERT_EQ(o.status, 0);
  EXPECT_NE(o.err.find("no open-water figure"), std::string::npos);
  EXPECT_FALSE(dir.has("figures/single_point-open-water.svg"));
  const Svg power(dir.get("figures/single_point-power.svg"));
  EXPECT_TRUE(power.hasText("PE, effective power"));
  EXPECT_FALSE(power.hasText("PD, delivered power"));
  EXPECT_EQ(power.filledShapes.at(kBlue), 7);
  EXPECT_TRUE(dir.has("figures/single_point-resistance.svg"));
}

// Checks the containers and not the pictures: the first bytes, a plausible size and, for the PDF,
// its closing mark. A default run in PNG gives all three figures, while a single named output file
// goes with --only.
TEST(Plot, PngAndPdfHaveTheirSignatures) {
  RunDirectory dir;
  dir.copyDeck("container_ship.dat");
  ASSERT_EQ(dir.runProgram(kPlot, "", {"--format", "png", "container_ship.dat"}).status, 0);
  ASSERT_EQ(dir.runProgram(kPlot, "", {"--only", "power", "-o", "power.pdf", "container_ship.dat"}).status, 0);
  for (const char* name : {"container_ship-power.png", "container_ship-resistance.png", "container_ship-open-water.png"}) {
    const std::string png = dir.get(name);
    // The string has no zero byte, so the comparison covers all 8 bytes of the PNG signature. The
    // '\r\n' in it would show a file written through a text-mode conversion.
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n") << name;
    EXPECT_GT(png.size(), 20000u) << name;
    EXPECT_LT(png.size(), 2000000u) << name;
  }
  const std::string pdf = dir.get("power.pdf");
  EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
  EXPECT_GT(pdf.size(), 5000u);
  EXPECT_NE(pdf.find("%%EOF"), std::string::npos);
}

// With an engine, the speed-power figure and the load diagram too, in
// every format; the three speeds in the legend as zevivad-match gives them.
TEST(Plot, EngineFiguresOfTheMatch) {
  RunDirectory dir;
  dir.copyDeck("container_ship.dat");
  // Kept apart from the deck's name because the options are reused: each later run copies this
  // list and appends to the copy, so nothing piles up from one format to the next.
  const std::vector<std::string> engine = {"--mcr", "25000", "--rpm", "145"};
  std::vector<std::string> args = engine;
  args.push_back("container_ship.dat");
  ASSERT_EQ(dir.runProgram(kPlot, "", args).status, 0);
  for (const char* name : {"container_ship-speed-power.svg", "container_ship-load-diagram.svg"}) {
    const std::string svg = dir.get(name);
    EXPECT_NE(svg.find("<svg"), std::string::npos) << name;
  }
  const Svg speedPower(dir.get("container_ship-speed-power.svg")), load(dir.get("container_ship-load-diagram.svg"));
  // The speed is a computed result printed to two decimals, so a change in the method or in the
  // deck that moves it by more than the rounding fails here.
  EXPECT_TRUE(speedPower.hasText("service speed at CSR, 20.10 kn"));
  EXPECT_TRUE(speedPower.hasText("V (kn)"));
  EXPECT_TRUE(load.hasText("engine propeller curve through MCR"));
  EXPECT_TRUE(load.hasText("n (1/min)"));
  EXPECT_TRUE(load.hasText("150"));  // plain numbers on the logarithmic axes
  for (const char* format : {"png", "pdf"}) {
    std::vector<std::string> only = engine;
    only.insert(only.end(), {"--format", format, "--only", "load-diagram", "container_ship.dat"});
    ASSERT_EQ(dir.runProgram(kPlot, "", only).status, 0) << format;
    const std::string file = dir.get(std::string("container_ship-load-diagram.") + format);
    // Four bytes are enough to tell the two formats apart; the longer signatures are checked in
    // the test before.
    EXPECT_EQ(file.substr(0, 4), std::string(format) == "png" ? "\x89PNG" : "%PDF") << format;
  }
  // A power the range does not reach: one line, status 1, no figure.
  const Outcome beyond = dir.runProgram(kPlot, "", {"--mcr", "90000", "--rpm", "145", "container_ship.dat"});
  EXPECT_EQ(beyond.status, 1);
  EXPECT_NE(beyond.err.find("lies above the range's"), std::string::npos) << beyond.err;
}

TEST(Plot, PropellerFigureOfTheDesign) {
  RunDirectory dir;
  dir.copyDeck("container_ship.dat");
  const Outcome o = dir.runProgram(
      kPlot, "", {"--propeller", "--speed", "20", "--rpm", "145", "--only", "propeller", "container_ship.dat"});
  ASSERT_EQ(o.status, 0) << o.err;
  const Svg figure(dir.get("container_ship-propeller.svg"));
  // The screw zevivad-propeller chooses, in the title.
  const Outcome design =
      dir.runProgram(ZEVIVAD_PROPELLER_BINARY, "", {"--speed", "20", "--rpm", "145", "container_ship.dat"});
  ASSERT_EQ(design.status, 0);
  EXPECT_NE(design.out.find("4    5.95  4.2840  0.720  0.8077"), std::string::npos) << design.out;
  EXPECT_TRUE(figure.hasText("Propeller Z 4, D 5.95 m, P/D 0.720, AE/A0 0.8077"));
  for (const char* text : {"the chosen screw", "D (m)", "PDk (kW)", "AE/A0", "1.05, the series' most"})
    EXPECT_TRUE(figure.hasText(text)) << text;
  // Each blade count by its feasible range, the chosen one's marked.
  const bool ranged = std::any_of(figure.texts.begin(), figure.texts.end(),
                                  [](const std::string& t) { return t.rfind("Z = 4, feasible ", 0) == 0; });
  EXPECT_TRUE(ranged);
  EXPECT_TRUE(figure.hasText("Z = 4's range, chosen"));
  // With the engine: its figures and the propeller's, V at CSR the objective.
  ASSERT_EQ(dir.runProgram(kPlot, "", {"--propeller", "--mcr", "25000", "--rpm", "145", "container_ship.dat"}).status,
            0);
  EXPECT_TRUE(Svg(dir.get("container_ship-propeller.svg")).hasText("trial V at CSR (kn)"));
  EXPECT_TRUE(dir.has("container_ship-load-diagram.svg"));
}

TEST(Plot, EfficiencyFigureOfTheIndices) {
  RunDirectory dir;
  dir.copyDeck("container_ship.dat");
  const Outcome o = dir.runProgram(kPlot, "", {"--efficiency", "--type", "container", "--dwt", "40000", "--mcr",
                                               "20000", "--only", "efficiency", "container_ship.dat"});
  ASSERT_EQ(o.status, 0) << o.err;
  const Svg figure(dir.get("container_ship-efficiency.svg"));
  for (const char* text : {"Energy efficiency index", "reference line a b^-c", "EEDI required, phase 3",
                           "EEXI required", "attained EEDI", "EEXI at the power limit", "deadweight (t)"})
    EXPECT_TRUE(figure.hasText(text)) << text;
  // An LNG carrier has no phase 0; its EEXI is met without a limit.
  ASSERT_EQ(dir.runProgram(kPlot, "", {"--efficiency", "--type", "lng", "--dwt", "100000", "--mcr", "20000", "--only",
                                       "efficiency", "container_ship.dat"})
                .status,
            0);
  const Svg lng(dir.get("container_ship-efficiency.svg"));
  EXPECT_FALSE(lng.hasText("EEDI required, phase 0"));
  EXPECT_FALSE(lng.hasText("EEXI at the power limit"));
}

// Each deck has one card replaced so that the calculation faults, the first and the second at
// different points of the run. The plain program sets the standard: the plot program must end with
// the same status and the same words on standard error.
TEST(Plot, FaultingDeckEndsAsTheProgramAndLeavesNoFigure) {
  const std::pair<int, const char*> faults[] = {
      {3, "      200.      205.       32.       10.       10.      180.    42640."},  // lcb far forward
      {9, "   0.375 0.351 0.325 0.297 0.264 0.231 0.195 0.162 0.000"},             // no torque: page 1
  };
  for (const auto& [card, text] : faults) {
    RunDirectory dir;
    dir.put("deck.dat", fixtures::withCard(fixtures::deckText("container_ship.dat"), card, text));
    // Both runs use the same directory, so files left by this one may still be there when the
    // listing is checked.
    const Outcome program = dir.runProgram(kProgram, "deck.dat\n");
    const Outcome o = dir.runProgram(kPlot, "", {"deck.dat"});
    EXPECT_NE(o.status, 0);
    EXPECT_EQ(o.status, program.status);
    EXPECT_EQ(o.err, program.err);
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      const std::string name = entry.path().filename().string();
      // rfind with position 0 is a test for a prefix. Besides the deck only the program's own
      // ZEVIVAD. files may remain; a partly written figure would have another name and fail.
      EXPECT_TRUE(name == "deck.dat" || name.rfind("ZEVIVAD.", 0) == 0) << name;
    }
  }
}

TEST(Plot, ArgumentMistakesAreOneLineAndStatusTwo) {
  RunDirectory dir;
  dir.copyDeck("container_ship.dat");
  const std::vector<std::vector<std::string>> mistakes = {
      {},
      {"--format", "gif", "container_ship.dat"},
      {"--only", "speed", "container_ship.dat"},
      {"--only", "load-diagram", "container_ship.dat"},  // needs an engine
      {"--mcr", "25000", "container_ship.dat"},          // and --rpm
      {"--mcr", "25000", "--rpm", "145", "--engine-margin", "100", "container_ship.dat"},
      {"-o", "file.svg", "container_ship.dat"},  // a file name needs --only
      {"--only", "power", "--format", "png", "-o", "power.svg", "container_ship.dat"},
      {"--speed", "20", "--rpm", "145", "container_ship.dat"},  // a design needs --propeller
      {"--only", "propeller", "container_ship.dat"},
      {"--propeller", "--speed", "24", "--rpm", "145", "container_ship.dat"},  // outside the range
      {"--type", "tanker", "--dwt", "30000", "container_ship.dat"},            // a ship needs --efficiency
      {"--only", "efficiency", "container_ship.dat"},
      {"--efficiency", "--type", "tanker", "--dwt", "0", "--mcr", "20000", "container_ship.dat"},
      {"--bogus", "container_ship.dat"}};
  for (const auto& args : mistakes) {
    const Outcome o = dir.runProgram(kPlot, "", args);
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
  }
  for (const auto& entry : fs::directory_iterator(dir.path()))
    EXPECT_EQ(entry.path().filename().string(), "container_ship.dat");
}

}  // namespace
}  // namespace zevivad
