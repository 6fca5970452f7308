// zevivad-export: the results of a deck as CSV or JSON, computed as zevivad
// computes them, for spreadsheets, scripts and design reports.

#include <cstdio>
#include <string>

#include "cli/command_line.h"
#include "cli/output.h"
#include "companion/prepared_deck.h"
#include "cli/program_end.h"
#include "json/export_tables.h"
#include "files/system_platform.h"

namespace {

// main passes the same name as a literal of its own, so a new name has to be entered in both
// places.
constexpr const char* kProgram = "zevivad-export";

// The options and the default named here must agree with the option list and the --what choices in
// body.
constexpr const char* kUsage =
    "usage: zevivad-export [--json] [--what speeds|fits|coefficients] [-o FILE] DECK\n"
    "\n"
    "Computes the deck as zevivad does and writes its results, without\n"
    "touching ZEVIVAD.PRT or ZEVIVAD.TMP.\n"
    "\n"
    "  --what speeds        one row per speed: V_kn and the other 26 results\n"
    "                       of the scratch file, each value as the scratch\n"
    "                       file holds it (the default)\n"
    "  --what fits          the open-water table: each diagram point measured,\n"
    "                       fitted (model scale) and at full scale\n"
    "  --what coefficients  the coefficients of the three fitted polynomials\n"
    "  --json               one JSON object instead of CSV\n"
    "  -o FILE              write FILE (whole, or not at all) instead of the\n"
    "                       standard output\n"
    "  -h, --help           this text\n"
    "\n"
    "A deck that zevivad would end with a failure ends the same way: its\n"
    "report on the standard error output and zevivad's exit status. A deck\n"
    "zevivad refuses with a message gives that message and status 2.\n";

}  // namespace

static int body(int argc, char** argv) {
  using namespace zevivad;
  const CommandLine line = commandLineOrEnd(argc, argv, kProgram, kUsage, {{"json"}, {"what", true}, {"o", true}});
  installInterruptHandling();
  ExportRequest request;
  request.deckName = onlyDeck(line, kProgram);
  request.format = line.has("json") ? ExportFormat::Json : ExportFormat::Csv;
  const std::string what = line.value("what", "speeds");
  if (what == "speeds") request.table = ExportTable::Speeds;
  else if (what == "fits") request.table = ExportTable::Fits;
  else if (what == "coefficients") request.table = ExportTable::Coefficients;
  else endWithUsageError(kProgram, "--what takes speeds, fits or coefficients, not '" + what + "'");
  const std::string output = outputName(line, kProgram);
  refuseOutputOverInput(kProgram, "-o", output, request.deckName);

  installCompanionFaultHandling();
  SystemFileSystem files;
  auto prepared = prepareDeck(files, request.deckName);
  if (auto* end = std::get_if<DeckEnd>(&prepared)) endAsTheProgram(*end);
  PreparedDeck& deck = std::get<PreparedDeck>(prepared);

  std::unique_ptr<Output> out = outputOrEnd(output);
  writeExport(request, *deck.calculation, deck.range, *out);
  if (MaybeFailure s = out->finish()) endWithFailure(*s);
  return 0;
}

int main(int argc, char** argv) { return zevivad::runGuarded("zevivad-export", body, argc, argv); }
