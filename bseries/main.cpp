// zevivad-bseries: the open-water diagram of a Wageningen B-series screw as
// the cards K7 to K9 of a deck, or a deck with its propeller set to one, for
// a design that has no model test yet.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "sweep/base_deck.h"
#include "bseries/bseries.h"
#include "cli/command_line.h"
#include "companion/decimal_text.h"
#include "cli/output.h"
#include "cli/program_end.h"
#include "deck/deck_catalogue.h"

namespace {

using namespace zevivad;

constexpr const char* kProgram = "zevivad-bseries";

constexpr const char* kUsage =
    "usage: zevivad-bseries [--points N] [--deck DECK] [-o FILE] Z AE/A0 P/D\n"
    "\n"
    "The open-water diagram of the Wageningen B-series screw of Z blades, blade\n"
    "area ratio AE/A0 and pitch ratio P/D (the series' regression polynomials\n"
    "of 1975), as the cards K7, K8 and K9 of a deck: N points from 0.1 to 0.9\n"
    "of the advance ratio where KT falls to 0, J, KT and 10 KQ to three\n"
    "decimals.\n"
    "\n"
    "  --points N   points of the diagram, 2 to 13 (13)\n"
    "  --deck DECK  write DECK with K6's Z, AE/A0 and P = P/D x D set and K7\n"
    "               to K9 replaced, every other character as it was\n"
    "  -o FILE      write FILE, whole, instead of the standard output (never\n"
    "               the deck itself)\n"
    "  -h, --help   this text\n"
    "  --version    the version\n"
    "\n"
    "The regression covers Z 2 to 7, AE/A0 0.30 to 1.05 and P/D 0.5 to 1.4;\n"
    "outside it, or for a D of 0 or less on the deck, one line and status 2.\n";

// strtod stops at the first character it cannot use, so end must stand on the terminator: '0.8x'
// is refused. Empty text needs its own test, since there end is on the terminator too and v is 0.
// isfinite turns away inf, nan and an overflow such as 1e999.
double numberOrEnd(const std::string& text, const char* what) {
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0' || !std::isfinite(v))
    endWithUsageError(kProgram, std::string(what) + " takes a number, not '" + text + "'");
  return v;
}

}  // namespace

// The whole text is made before the output is opened, so refused arguments or a refused deck end
// the run ahead of any writing. Without --deck the text is the cards alone; with it, a variant of
// the deck carrying the same diagram.
static int body(int argc, char** argv) {
  const CommandLine line = commandLineOrEnd(argc, argv, kProgram, kUsage, {{"points", true}, {"deck", true}, {"o", true}});
  installInterruptHandling();
  if (line.operands().size() != 3) endWithUsageError(kProgram, "give Z, AE/A0 and P/D");
  // The operands are kept as text beside their numbers: the numbers drive the diagram, while the
  // deck takes its digits from the text, with no trip through a double.
  const std::string zText = line.operands()[0], aText = line.operands()[1], pdText = line.operands()[2];
  BSeriesScrew screw{numberOrEnd(zText, "Z"), numberOrEnd(aText, "AE/A0"), numberOrEnd(pdText, "P/D")};
  int points = 13;
  if (line.has("points")) {
    const double n = numberOrEnd(line.value("points"), "--points");
    // The range is tested before the cast to int, and the comparison with floor refuses a fraction
    // such as 2.5.
    if (!(n >= 2 && n <= 13) || n != std::floor(n)) endWithUsageError(kProgram, "--points takes 2 to 13");
    points = static_cast<int>(n);
  }
  if (auto error = bseriesRangeError(screw)) endWithUsageError(kProgram, *error);
  const std::string output = outputName(line, kProgram);

  std::string text;
  if (line.has("deck")) {
    const std::string deckName = line.value("deck");
    refuseOutputOverInput(kProgram, "-o", output, deckName);
    std::string failure;
    auto base = BaseDeck::read(deckName, &failure);
    if (!base) endWithUsageError(kProgram, "the deck cannot be read through: " + reportOnOneLine(failure));
    // Written as a negation so that a NaN would be refused as well.
    if (!(base->completed().D > 0))
      endWithUsageError(kProgram, "the deck's D = " + base->valueText(*deckField("D")) + " is not above 0");
    // Z, AE/A0 as given; P = P/D x D of the deck, exact, in its columns.
    std::vector<FieldSetting> settings;
    std::string message;
    // Only whether fieldText gives a result matters here: on a refusal message holds the reason,
    // otherwise the setting takes the text as typed.
    if (!base->fieldText(*deckField("Z"), zText, &message)) endWithUsageError(kProgram, message);
    settings.emplace_back(deckField("Z"), zText);
    if (!base->fieldText(*deckField("AEA0"), aText, &message)) endWithUsageError(kProgram, message);
    settings.emplace_back(deckField("AEA0"), aText);
    // Multiplied as decimal text: 0.95 times a D of 6.5 is 6.175 exactly, which a product of
    // doubles need not be.
    const auto P = fittedDecimal(decimalProduct(pdText, base->valueText(*deckField("D"))),
                                 base->widthOf(*deckField("P")));
    // P is tested first, since *P may not be read when the product did not fit.
    if (!P || !base->fieldText(*deckField("P"), *P, &message))
      endWithUsageError(kProgram, "P = P/D x D does not fit its columns on K6");
    settings.emplace_back(deckField("P"), *P);
    text = deckWithCards(base->variant(settings), bseriesDiagram(screw, points));
  } else {
    text = bseriesCards(bseriesDiagram(screw, points));
  }
  std::unique_ptr<Output> out = outputOrEnd(output);
  out->write(text);
  // A failed write is looked for here, once all the text has been handed over.
  if (MaybeFailure s = out->finish()) endWithFailure(*s);
  return 0;
}

int main(int argc, char** argv) { return zevivad::runGuarded("zevivad-bseries", body, argc, argv); }
