// zevivad: resistance and propulsion of a ship by the statistical method,
// from one input deck to the report ZEVIVAD.PRT.

#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <string_view>

#include "files/failure.h"
#include "files/system_platform.h"
#include "run/run_sequence.h"

namespace {

constexpr std::string_view kUsage =
    "usage: zevivad [DECK]\n"
    "\n"
    "Asks for the deck's name (\"Datoteka:\"; a blank reply takes DECK), reads\n"
    "the nine cards K1 to K9, predicts the resistance and the propulsion of\n"
    "the ship at every speed of its range, and writes the report ZEVIVAD.PRT\n"
    "and the per-speed results ZEVIVAD.TMP in the current directory. See\n"
    "zevivad(1) for the deck, the files and every end of a run.\n"
    "\n"
    "  -h, --help  this text\n"
    "  --version   the version\n";

// A question about the program, answered without the dialogue: a deck is
// never named --help. A write that fails is a write failure.
int answer(std::string_view text) {
  if (!zevivad::writeAllBytes(1, text.data(), text.size())) {
    const std::string report = zevivad::failureReport(
        zevivad::Failure::file(zevivad::FailureCode::F6503, zevivad::Statement::Write, "stdout"));
    (void)zevivad::writeAllBytes(2, report.data(), report.size());
    return zevivad::exitStatusOf(zevivad::FailureCode::F6503);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) return answer(kUsage);
  if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) return answer("zevivad " ZEVIVAD_VERSION "\n");
  zevivad::installRunFaultHandling();
#ifndef _WIN32  // Windows has neither signal: a write that fails just fails
  // A console that has gone away (a closed pipe) must not end the run: the
  // results are in the files.
  signal(SIGPIPE, SIG_IGN);
  // Likewise a file-size limit: the write that passes it fails, and the
  // run ends with F6503 WRITE instead of being killed half-way.
  signal(SIGXFSZ, SIG_IGN);
#endif
  zevivad::FdSource consoleIn(0);
  zevivad::FdSink standardOut(1);
  zevivad::FdSink errorOut(2);
  zevivad::SystemFileSystem files;
  zevivad::Platform platform{consoleIn, standardOut, errorOut, files, {}};
  for (int i = 1; i < argc; ++i) platform.arguments.emplace_back(argv[i]);
  return zevivad::runProgram(platform);
}
