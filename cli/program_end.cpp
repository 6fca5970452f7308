#include "cli/program_end.h"

#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "cli/output.h"
#include "numeric/floating_point.h"

namespace zevivad {
namespace {

void onMathFault(MathFault fault, const char* function) {
  const Failure failure = Failure::math(fault, function);
  char report[256];
  std::size_t n = formatFailureReport(failure, report, sizeof report);
  Output::abandonAllForTermination(&failure);
  (void)!::write(2, report, n);
  _exit(exitStatusOf(failure.code));
}

void (*interruptHook)() = nullptr;

// The signals that end a companion from outside, after which no temporary
// file may be left: an interrupt, a kill, a hang-up, a quit, a reader gone
// (on Windows an interrupt, a break and a termination).
#ifdef _WIN32
constexpr int kInterruptSignals[] = {SIGINT, SIGTERM, SIGBREAK};

void onInterrupt(int signal) {
  if (interruptHook != nullptr) interruptHook();
  Output::removeTemporariesForTermination();
  _exit(128 + signal);
}
#else
constexpr int kInterruptSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

void onInterrupt(int signal) {
  if (interruptHook != nullptr) interruptHook();
  Output::removeTemporariesForTermination();
  // Ended by the signal itself: the default action, raised again.
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, signal);
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  ::raise(signal);
  _exit(128 + signal);
}
#endif

}  // namespace

int runGuarded(const char* program, int (*body)(int argc, char** argv), int argc, char** argv) {
  try {
    return body(argc, argv);
  } catch (const std::exception& e) {
    Output::removeTemporariesForTermination();
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\n", program, e.what());
    return 1;
  }
}

#ifdef _WIN32
void installInterruptHandling() {
  for (int signal : kInterruptSignals) std::signal(signal, onInterrupt);
}
#else
void installInterruptHandling() {
  // A file-size limit makes a write fail (EFBIG), reported as F6503,
  // instead of ending the program with its files half written.
  std::signal(SIGXFSZ, SIG_IGN);
  struct sigaction action {};
  action.sa_handler = onInterrupt;
  sigemptyset(&action.sa_mask);
  for (int signal : kInterruptSignals) sigaddset(&action.sa_mask, signal);
  for (int signal : kInterruptSignals) {
    struct sigaction previous {};
    sigaction(signal, nullptr, &previous);
    if (previous.sa_handler == SIG_IGN) continue;  // as nohup left it
    sigaction(signal, &action, nullptr);
  }
}
#endif

void setInterruptHook(void (*hook)()) { interruptHook = hook; }

void resetInterruptHandlingInChild() {
  interruptHook = nullptr;
#ifdef _WIN32
  for (int signal : kInterruptSignals) std::signal(signal, SIG_DFL);
#else
  for (int signal : kInterruptSignals) {
    struct sigaction previous {};
    sigaction(signal, nullptr, &previous);
    if (previous.sa_handler == SIG_IGN) continue;
    std::signal(signal, SIG_DFL);
  }
#endif
  Output::forgetTemporariesInChild();
}

void installCompanionFaultHandling() {
  setMathFaultHandler(onMathFault);
  enableFloatingPointTraps();
}

void endWithFailure(const Failure& failure) {
  Output::abandonAllForTermination(&failure);
  const std::string report = failureReport(failure);
  (void)!::write(2, report.data(), report.size());
  _exit(exitStatusOf(failure.code));
}

void endWithDeckMessage(const char* consoleText) {
  Output::abandonAllForTermination();
  const char* text = consoleText[0] == ' ' ? consoleText + 1 : consoleText;
  (void)!::write(2, text, std::strlen(text));
  (void)!::write(2, "\n", 1);
  _exit(2);
}

std::string reportOnOneLine(const std::string& report) {
  std::string line;
  for (char c : report) {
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
