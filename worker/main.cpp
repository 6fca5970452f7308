// zevivad-worker: runs decks exactly as zevivad runs them, one request after
// another, for zevivad-serve and the Python module, whose processes never
// compute: a fault of the arithmetic ends the worker after its answer, and
// the runner starts another. The requests and answers are in
// worker/protocol.h.

#include <sys/resource.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "files/system_platform.h"
#include "worker/serving.h"

namespace {

constexpr std::string_view kUsage =
    "usage: zevivad-worker [--memory=BYTES] [--cpu-milliseconds=MS] [--wait-on-processor]\n"
    "\n"
    "The worker of zevivad-serve and of the Python module zevivad: runs decks\n"
    "as zevivad runs them, requests on the standard input, answers on the\n"
    "standard output; its runner starts and stops it. See zevivad-worker(1).\n"
    "\n"
    "  --memory=BYTES  bound the worker's address space (0: no bound)\n"
    "  --cpu-milliseconds=MS\n"
    "                  bound each answer's processor time by its allowance of MS\n"
    "                  (a propeller's six times it; 0: no bound); past it the\n"
    "                  worker ends (SIGXCPU)\n"
    "  --wait-on-processor\n"
    "                  poll a moment for each request before sleeping\n"
    "  -h, --help      this text\n"
    "  --version       the version\n";

bool say(int fd, std::string_view text) { return zevivad::writeAllBytes(fd, text.data(), text.size()); }

int mistake(const std::string& what) {
  (void)say(2, "zevivad-worker: " + what + " (see zevivad-worker --help)\n");
  return 2;
}

// Under AddressSanitizer, whose shadow memory alone is terabytes of
// address space, the bound is not set.
constexpr bool kBoundable =
#if defined(__SANITIZE_ADDRESS__)
    false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    false;
#else
    true;
#endif
#else
    true;
#endif

}  // namespace

// The number of an argument NAME=DIGITS, or false.
bool numberOf(const char* text, long long& into) {
  char* end = nullptr;
  errno = 0;
  into = std::strtoll(text, &end, 10);
  return *text >= '0' && *text <= '9' && *end == '\0' && errno == 0;
}

int main(int argc, char** argv) {
  long long memory = 0, processorMilliseconds = 0;
  bool onProcessor = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") return say(1, kUsage) ? 0 : 1;
    if (arg == "--version") return say(1, "zevivad-worker " ZEVIVAD_VERSION "\n") ? 0 : 1;
    if (arg == "--wait-on-processor") {
      onProcessor = true;
      continue;
    }
    if (arg.substr(0, 19) == "--cpu-milliseconds=") {
      if (!numberOf(argv[i] + 19, processorMilliseconds) || processorMilliseconds > 1000000000)
        return mistake("--cpu-milliseconds takes a number of milliseconds, not '" + std::string(argv[i] + 19) + "'");
      continue;
    }
    if (arg.substr(0, 9) != "--memory=") return mistake("unknown argument '" + std::string(arg) + "'");
    if (!numberOf(argv[i] + 9, memory))
      return mistake("--memory takes a number of bytes, not '" + std::string(argv[i] + 9) + "'");
  }
  if (memory > 0 && kBoundable) {
    const rlimit limit{static_cast<rlim_t>(memory), static_cast<rlim_t>(memory)};
    (void)setrlimit(RLIMIT_AS, &limit);
  }
  return zevivad::runWorker(onProcessor, static_cast<int>(processorMilliseconds));
}
