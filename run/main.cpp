// zevivad: resistance and propulsion of a ship by the statistical method,
// from one input deck to the report ZEVIVAD.PRT.

#include <signal.h>

#include "files/posix_platform.h"
#include "run/run_sequence.h"

int main(int argc, char** argv) {
  zevivad::installRunFaultHandling();
  // A console that has gone away (a closed pipe) must not end the run: the
  // results are in the files.
  signal(SIGPIPE, SIG_IGN);
  zevivad::FdSource consoleIn(0);
  zevivad::FdSink standardOut(1);
  zevivad::FdSink errorOut(2);
  zevivad::PosixFileSystem files;
  zevivad::Platform platform{consoleIn, standardOut, errorOut, files, {}};
  for (int i = 1; i < argc; ++i) platform.arguments.emplace_back(argv[i]);
  return zevivad::runProgram(platform);
}
