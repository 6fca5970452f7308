// zevivad-serve: the calculation in a browser page, served by this program
// on the machine's own address; every run in a worker process of its own.

#include <malloc.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "cli/command_line.h"
#include "cli/program_end.h"
#include "files/system_platform.h"
#include "process/child_process.h"
#include "serve/assets.h"
#include "serve/server.h"

namespace {

constexpr const char* kProgram = "zevivad-serve";

constexpr const char* kUsage =
    "usage: zevivad-serve [--port N] [--bind ADDRESS] [--open] [DECK]\n"
    "\n"
    "Serves a page for the browser on which a deck is edited field by field\n"
    "and computed exactly as zevivad computes it: the tables of pages 2 and 3,\n"
    "charts of power and revolutions, of the resistance coefficients and of\n"
    "the open-water diagram, the check's findings at their fields, the files\n"
    "zevivad and zevivad-export write, and studies run by zevivad-sweep. The\n"
    "page opens with DECK (or the shipped example deck); nothing is stored.\n"
    "It prints the address it serves and serves until interrupted.\n"
    "\n"
    "  --port N          the port (default 8080; 0 for any free one)\n"
    "  --bind ADDRESS    the address to listen on (default 127.0.0.1, this\n"
    "                    machine only; any other is reachable by others, and\n"
    "                    the page has no login)\n"
    "  --open            open the page in the desktop's browser (xdg-open)\n"
    "  -h, --help        this text\n"
    "  --version         the version\n"
    "\n"
    "The JSON API the page uses is in zevivad-serve(1).\n";

// The path of this program, whose directory holds the others.
std::string selfPath() {
  char path[4096];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return std::string();
  return std::string(path, static_cast<std::size_t>(n));
}

zevivad::ServeServer* running = nullptr;

void onStop(int) {
  if (running) running->stop();
}

}  // namespace

static int body(int argc, char** argv) {
  using namespace zevivad;
  const CommandLine line =
      commandLineOrEnd(argc, argv, kProgram, kUsage, {{"port", true}, {"bind", true}, {"open"}});
  if (line.operands().size() > 1) endWithUsageError(kProgram, "at most one deck");
  ServeSettings settings;
  if (line.has("port")) {
    const std::string p = line.value("port");
    char* end = nullptr;
    const long port = std::strtol(p.c_str(), &end, 10);
    if (p.empty() || *end != '\0' || port < 0 || port > 65535)
      endWithUsageError(kProgram, "--port takes 0 to 65535, not '" + p + "'");
    settings.port = static_cast<int>(port);
  }
  settings.bind = line.value("bind", "127.0.0.1");
  if (settings.bind.empty()) endWithUsageError(kProgram, "--bind needs an address");
  if (line.operands().empty()) {
    settings.deckName = std::string(kExampleDeckName);
    settings.deck = std::string(kExampleDeck);
  } else {
    const std::string& path = line.operands()[0];
    std::ifstream in(path, std::ios::binary);
    if (!in) endWithUsageError(kProgram, "cannot read the deck " + path);
    // At most one byte past what the page takes, so that a device given as
    // the deck (/dev/zero) is refused at once.
    settings.deck.resize(kMaxRequestBytes + 1);
    in.read(settings.deck.data(), static_cast<std::streamsize>(settings.deck.size()));
    settings.deck.resize(static_cast<std::size_t>(in.gcount()));
    if (settings.deck.size() > kMaxRequestBytes)
      endWithUsageError(kProgram, "the deck " + path + " is over 64 KB, more than the page takes");
    const std::size_t slash = path.find_last_of('/');
    settings.deckName = slash == std::string::npos ? path : path.substr(slash + 1);
  }
  // zevivad-worker and zevivad-sweep are installed beside this program.
  const std::string self = selfPath();
  const std::string directory = self.substr(0, self.find_last_of('/') + 1);
  settings.workerProgram = directory + "zevivad-worker";
  settings.sweepProgram = directory + "zevivad-sweep";
  settings.workers = std::max(2, processorsAvailable());

  signal(SIGPIPE, SIG_IGN);
  // An answer of several megabytes (a long range's speeds) is a block of
  // its own, given back to the system when it is freed, and every thread
  // allocates from one arena: the server's size stays that of its idle
  // state after large answers, whichever threads took them.
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
  mallopt(M_ARENA_MAX, 1);
  ServeServer server(settings);
  std::string error;
  const int port = server.bind(&error);
  if (port < 0) {
    std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
    return 1;
  }
  // A stop asked for from here on ends the server with status 0, also one
  // that comes the moment the address is printed, before the first request.
  running = &server;
  struct sigaction stop {};
  stop.sa_handler = onStop;
  sigaction(SIGINT, &stop, nullptr);
  sigaction(SIGTERM, &stop, nullptr);
  sigaction(SIGHUP, &stop, nullptr);
  const bool loopback = settings.bind == "127.0.0.1" || settings.bind == "::1" || settings.bind == "localhost";
  if (!loopback)
    std::fprintf(stderr, "%s: warning: listening on %s, reachable from other machines; the page has no login\n",
                 kProgram, settings.bind.c_str());
  const std::string address =
      "http://" + (settings.bind == "0.0.0.0" ? std::string("127.0.0.1") : urlHost(settings.bind)) + ":" +
      std::to_string(port) + "/";
  if (std::printf("%s: serving %s\n", kProgram, address.c_str()) < 0 || std::fflush(stdout) != 0) {
    running = nullptr;
    return 1;
  }
  if (line.has("open")) {
    // The address as one argument of its own, no shell between.
    char* argv[] = {const_cast<char*>("xdg-open"), const_cast<char*>(address.c_str()), nullptr};
    startDetached("xdg-open", argv);
  }
  const bool served = server.serve();
  running = nullptr;
  return served ? 0 : 1;
}

int main(int argc, char** argv) { return zevivad::runGuarded("zevivad-serve", body, argc, argv); }
