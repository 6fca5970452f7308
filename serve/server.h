#pragma once
// zevivad-serve's HTTP side: the page's assets and the JSON API, every
// calculation handed to the worker processes, every study to zevivad-sweep.
//
//   GET  /                 the page (its assets under /assets/)
//   GET  /api/catalogue    {"fields": [...]}, every field of K1 to K9
//   GET  /api/deck         the deck the server was started with
//   POST /api/run          {"deck": TEXT} -> the results, fits, findings
//   POST /api/check        {"deck": TEXT} -> zevivad-check --json
//   POST /api/match        {"deck": TEXT, "engine": {"mcr": 25000, "rpm": 145}} -> zevivad-match --json
//   POST /api/edit         {"deck": TEXT, "set": {"B": "33.5"}, "typed": true}
//   POST /api/file         {"deck": TEXT, "file": "ZEVIVAD.PRT"} -> its bytes
//   POST /api/sweep        {"deck": TEXT, "params": [...], "best": ...} -> CSV
//   POST /api/variant      {"deck": TEXT, "params": [...], "variant": 7} -> its deck
//
// A request whose Host is not the address served is refused with 403 (a
// page elsewhere reaching the loopback port through a name of its own), as
// is one whose Origin is another site's; no header invites other sites in.

#include <memory>
#include <string>

namespace zevivad {

struct ServeSettings {
  std::string bind = "127.0.0.1";
  int port = 8080;  // 0: any free port
  std::string deckName;  // the deck the page opens with
  std::string deck;
  std::string workerProgram;  // zevivad-worker
  std::string sweepProgram;   // zevivad-sweep
  int workers = 2;
};

// The host of a URL for an address: an IPv6 one in brackets.
//   urlHost("127.0.0.1") -> "127.0.0.1", urlHost("::1") -> "[::1]"
std::string urlHost(const std::string& address);

inline constexpr std::size_t kMaxRequestBytes = 64 * 1024;
inline constexpr long long kMaxSweepVariants = 100000;
// The most rows (variants times their speeds) a study of the page may have,
// and the longest it may run.
inline constexpr long long kMaxSweepRows = 2000000;
inline constexpr int kSweepSeconds = 600;

class ServeServer {
 public:
  explicit ServeServer(ServeSettings settings);
  ~ServeServer();
  // The port bound, or -1 with the reason.
  int bind(std::string* error);
  // Serves until stop(); false when it could not.
  bool serve();
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace zevivad
