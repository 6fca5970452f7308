#pragma once
// What the server and its worker processes say to each other over a pair
// of pipes. A request: its kind, the deck's name (as typed at zevivad's
// prompt), the deck's bytes and the kind's options (a JSON text), each text
// a 64-bit length and its bytes. An answer: the HTTP status, whether the
// worker ends after it (a fault of the arithmetic ended its run), the
// content type and the body.

#include <cstdint>
#include <optional>
#include <string>

namespace zevivad {

enum class WorkKind : std::uint32_t {
  Run = 1,     // the results, the fits and the check's findings (JSON)
  Check = 2,   // zevivad-check --json of the deck
  Edit = 3,    // the deck with fields set (options {"set": {...}, "typed": bool}): its bytes
  File = 4,    // a file of the run (options {"file": "ZEVIVAD.PRT"|"ZEVIVAD.TMP"|"csv"|"json"})
  Study = 5,   // the count of a sweep's variants (options {"params": [...]}) or why it cannot
               // be; with {"variant": v} that variant's deck, its bytes
};

struct WorkRequest {
  WorkKind kind = WorkKind::Run;
  std::string name;
  std::string deck;
  std::string options;
};

// The content type of an answer that is a deck's bytes (edit, variant).
inline constexpr const char* kDeckContentType = "application/x-zevivad-deck";

struct WorkAnswer {
  int status = 200;
  bool ending = false;
  std::string contentType = "application/json";
  std::string body;
};

// Whole, or false when the other end has gone.
bool writeRequest(int fd, const WorkRequest& request);
std::optional<WorkRequest> readRequest(int fd);
bool writeAnswer(int fd, const WorkAnswer& answer);

// The answer from fd within the milliseconds given (-1: no limit); nothing
// when the worker has gone or the time is up (*timedOut then set).
std::optional<WorkAnswer> readAnswer(int fd, int milliseconds, bool* timedOut);

}  // namespace zevivad
