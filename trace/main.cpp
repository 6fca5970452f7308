// zevivad-trace: every intermediate quantity of the method for a deck, by its
// symbol and in the order it is computed, for checking a powering estimate
// by hand.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/output.h"
#include "companion/prepared_deck.h"
#include "cli/program_end.h"
#include "files/system_platform.h"
#include "json/trace_json.h"

namespace {

using namespace zevivad;

// Turns a command line into a trace on standard output: options are checked first, then the deck
// is loaded, the speeds are chosen from its range and the trace is written. Each step that can
// fail hands back either its result or a reason to stop, and body ends the process on the latter,
// so the later std::get calls rely on those ending calls not returning.
constexpr const char* kProgram = "zevivad-trace";

constexpr const char* kUsage =
    "usage: zevivad-trace [--json] [--speed V]... DECK\n"
    "\n"
    "Computes the deck as zevivad does and shows every quantity of the chain\n"
    "by its symbol, in the order it is computed: the deck's values as used,\n"
    "the speed-independent quantities (hull form, blade section, fits,\n"
    "coefficients, propulsion factors, scale correction, wave-resistance\n"
    "anchors), then for each speed the resistance coefficients and forces,\n"
    "the wake, the operating point, the cavitation correction and the powers.\n"
    "Nothing is written but the standard output.\n"
    "\n"
    "  --speed V   only this speed (knots) of the range: one of its own\n"
    "              (within 1e-9 kn), or any between them, the method there;\n"
    "              may be given more than once\n"
    "  --json      {\"deck\", \"quantities\": [...], \"speeds\": [{\"V\", \"quantities\": [...]}],\n"
    "              \"failure\"} with the values exactly as the calculation holds\n"
    "              them, each name once in its list; failure null, or the\n"
    "              fault's code, report and stage (phase, speed, report)\n"
    "  -h, --help  this text\n"
    "\n"
    "A deck that zevivad would end with a failure is traced up to the fault,\n"
    "then ends with zevivad's failure report and exit status.\n";

}  // namespace

static int body(int argc, char** argv) {
  const CommandLine line = commandLineOrEnd(argc, argv, kProgram, kUsage, {{"json"}, {"speed", true, true}});
  installInterruptHandling();
  const std::string deckName = onlyDeck(line, kProgram);
  std::vector<double> wanted;
  for (const std::string& text : line.values("speed")) {
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !std::isfinite(v)) endWithUsageError(kProgram, "--speed takes knots, not '" + text + "'");
    wanted.push_back(v);
  }

  installCompanionFaultHandling();
  SystemFileSystem files;
  auto loaded = loadDeckToRun(files, deckName);
  if (auto* end = std::get_if<DeckEnd>(&loaded)) endAsTheProgram(*end);

  auto traced = tracedSpeeds(std::get<LoadedDeck>(loaded).range, wanted);
  if (auto* mistake = std::get_if<std::string>(&traced)) endWithUsageError(kProgram, *mistake);

  std::unique_ptr<Output> out = Output::toStandardOutput();
  if (auto end =
          writeTrace(*out, line.has("json"), deckName, std::get<LoadedDeck>(loaded), std::get<TracedSpeeds>(traced)))
    endAsTheProgram(*end);
  if (MaybeFailure s = out->finish()) endWithFailure(*s);
  return 0;
}

int main(int argc, char** argv) { return zevivad::runGuarded("zevivad-trace", body, argc, argv); }
