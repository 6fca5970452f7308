#pragma once
// What a runner (the server, the Python module) and its zevivad-worker
// processes say to each other over a pair of pipes, one request and then
// its answer.
//
// A request: its kind (uint32), then the deck's name (as typed at
// zevivad's prompt), the deck's bytes and the kind's options (a JSON
// text), each text a uint64 length and its bytes.
//
// An answer: four int32, the HTTP status, whether the worker ends after it
// (a fault of the arithmetic ended its run), how a run ended (RunEnd::Kind,
// -1 for an answer that is no run) and the run's exit status (-1 likewise);
// then as texts the failure's code ("M6203") or the refused deck's console
// message, the content type and the body; then a uint64 count of parts and
// each part as a text (the files of a Program answer). Numbers in the
// machine's byte order: both ends are built from the same sources.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zevivad {

enum class WorkKind : std::uint32_t {
  Run = 1,         // the results, the fits and the check's findings (JSON)
  Check = 2,       // zevivad-check --json of the deck
  Edit = 3,        // the deck with fields set (options {"set": {...}, "typed": bool, "latin2": bool,
                   // a Latin-2 deck's typed texts}): its bytes
  File = 4,        // a file of the run (options {"file": "ZEVIVAD.PRT"|"ZEVIVAD.TMP"|"csv"|"json"})
  Study = 5,       // the count of a sweep's variants (options {"params": [...]}) or why it cannot
                   // be; with {"variant": v} that variant's deck, its bytes
  Program = 6,     // the run as zevivad makes it: end, code, exit status, the parts of
                   // ProgramPart, and as the body {"failure": null or failure_json.h's}
  Trace = 7,       // zevivad-trace --json (options {"speeds": [kn, ...]}); a deck zevivad ends
                   // before its speeds is that end (409)
  Match = 8,       // zevivad-match --json (options: the engine, {"mcr", "rpm", "seaMargin", ...})
  AtSpeed = 9,     // {"row": ...}, the method at a speed of the range (options {"knots": V})
  Propeller = 10,  // zevivad-propeller --json with the search (propeller_json.h; options the
                   // condition and bounds), the chosen screw's deck as the one part
  Efficiency = 11,  // zevivad-efficiency --json (efficiency_json.h; options its members)
};

// The time an answer of the kind may take, of the pool's allowance for a
// run (-1 no limit): a propeller's design is some thousands of runs at one
// speed, and is allowed six times a run's.
inline int answerAllowance(WorkKind kind, int milliseconds) {
  return milliseconds < 0 || kind != WorkKind::Propeller ? milliseconds : 6 * milliseconds;
}

// The parts of a Program answer, in this order.
enum ProgramPart : std::size_t {
  kConsolePart,  // what zevivad writes on the console
  kErrorsPart,   // on the error output: a failure's report
  kReportPart,   // ZEVIVAD.PRT
  kScratchPart,  // ZEVIVAD.TMP
  kFitsPart,     // doubles: the count M, then M each of J(KT/J^2), KT(J), KQ(J)
  kSpeedsPart,   // doubles, 27 a speed, as ZEVIVAD.TMP reads back
  kProgramParts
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
  int end = -1;         // RunEnd::Kind of a run
  int exitStatus = -1;  // of a run
  std::string code;
  std::string contentType = "application/json";
  std::string body;
  std::vector<std::string> parts;
};

// Whole, or false when the other end has gone.
bool writeRequest(int fd, const WorkRequest& request);

// The most a request's texts may hold: a deck file name, a deck (the most
// a deck is read of), its options.
inline constexpr std::uint64_t kMostRequestName = 4096;
inline constexpr std::uint64_t kMostRequestDeck = std::uint64_t{64} << 20;
inline constexpr std::uint64_t kMostRequestOptions = std::uint64_t{1} << 20;

// The requests of one stream, one after another, each taken whole: bytes
// read ahead of one request are the next one's, so requests written
// together are each answered. A text beyond its bound is refused before
// any room is made for it, and the room of one within it is made as its
// bytes come. onProcessor: polls a fifth of a millisecond for a request
// before it sleeps (see readAnswer).
class RequestReader {
 public:
  RequestReader(int fd, bool onProcessor = false);
  ~RequestReader();
  RequestReader(const RequestReader&) = delete;
  RequestReader& operator=(const RequestReader&) = delete;
  // The next request; nothing at the end of the stream, or with *mistake
  // said for a frame that is none of ours (after which the stream cannot
  // be read on).
  std::optional<WorkRequest> next(std::string* mistake);

 private:
  struct Ahead;
  int fd_;
  bool onProcessor_;
  std::unique_ptr<Ahead> ahead_;
};

bool writeAnswer(int fd, const WorkAnswer& answer);

// Called while an answer is awaited, at least every 100 ms: false gives
// the wait up (the Python module's Ctrl-C).
using WaitHook = std::function<bool()>;

// How a wait for an answer ended without one.
enum class Unanswered { Gone, TimedOut, GivenUp };

// The answer from fd within the milliseconds given (-1: no limit); nothing
// when the worker has gone, the time is up or the hook gave up (*why).
// onProcessor: polls a fifth of a millisecond for it before it sleeps. A
// reply that comes within that, as a short run's and a script's next
// request mostly do, is then taken by a process still on its processor,
// which costs neither side a wake-up; on a virtual machine a wake-up costs
// more than the whole wait. Only for one caller asking one request after
// another: callers at once would take the processors the workers need.
std::optional<WorkAnswer> readAnswer(int fd, int milliseconds, const WaitHook& hook, Unanswered* why,
                                     bool onProcessor = false);

}  // namespace zevivad
