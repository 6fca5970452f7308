#include "companion/program_end.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "companion/output.h"
#include "numeric/floating_point.h"

namespace zevivad {
namespace {

void onMathFault(MathFault fault, const char* function) {
  const Failure failure = Failure::math(fault, function);
  char report[256];
  std::size_t n = formatFailureReport(failure, report, sizeof report);
  Output::abandonAllForTermination();
  (void)!::write(2, report, n);
  _exit(exitStatusOf(failure.code));
}

}  // namespace

void installCompanionFaultHandling() {
  setMathFaultHandler(onMathFault);
  enableFloatingPointTraps();
}

void endWithFailure(const Failure& failure) {
  Output::abandonAllForTermination();
  const std::string report = failureReport(failure);
  (void)!::write(2, report.data(), report.size());
  _exit(exitStatusOf(failure.code));
}

void endWithDeckMessage(const char* consoleText) {
  Output::abandonAllForTermination();
  // One leading blank is dropped: " text" is written as "text".
  const char* text = consoleText[0] == ' ' ? consoleText + 1 : consoleText;
  (void)!::write(2, text, std::strlen(text));
  (void)!::write(2, "\n", 1);
  _exit(2);
}

std::string reportOnOneLine(const std::string& report) {
  std::string line;
  for (char c : report) {
    // Line ends are taken to be "\r\n": the '\r' supplies the blank and the '\n' vanishes.
    if (c == '\n') continue;
    const char put = c == '\r' ? ' ' : c;
    if (put == ' ' && (line.empty() || line.back() == ' ')) continue;
    line.push_back(put);
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

void endWithUsageError(const char* program, const std::string& message) {
  std::fprintf(stderr, "%s: %s (see %s --help)\n", program, message.c_str(), program);
  std::exit(2);
}

}  // namespace zevivad
