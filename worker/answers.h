#pragma once
// What zevivad-worker's answers are made of: the answers themselves (JSON,
// a deck, a run's files), the deck run in memory as zevivad runs it, and
// what the fault handler needs of the request at work. For the requests'
// files (run_requests.cpp, deck_requests.cpp) and the loop (serving.cpp).

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "check/deck_check.h"
#include "companion/prepared_deck.h"
#include "sweep/study.h"
#include "files/failure.h"
#include "files/memory_platform.h"
#include "json/export_tables.h"
#include "run/run_sequence.h"
#include "worker/protocol.h"

namespace zevivad::work {

using Json = nlohmann::ordered_json;

// Why the page refuses a range longer than the sweep's default limit.
inline constexpr const char* kPageRunsFewer = "more than the page runs; zevivad-sweep --max-speeds and zevivad run it";

// What the fault handler needs of the request at work.
struct AtWork {
  const WorkRequest* request = nullptr;
  MemoryFileSystem* files = nullptr;
  StringSink* console = nullptr;
  std::string file;  // of a File request
  int traceFd = -1;  // of a Trace request: the JSON text so far
};
extern AtWork atWork;

// The deck in memory as zevivad's run leaves it: its files, console and
// exit status.
struct ProgramRun {
  MemoryFileSystem files;
  StringSink console;
  StringSink errors;
  int status = 0;
};

WorkAnswer jsonAnswer(const Json& j, int status = 200);

WorkAnswer errorAnswer(int status, const std::string& message);

// A deck's bytes as they are; the server gives them as text in the
// encoding the request came in.
WorkAnswer deckAnswer(std::string deck);

std::string fileText(MemoryFileSystem& files, const char* name);

// The scratch file's records read back as the report reads them: each
// value the double its text reads to, 27 a speed.
std::vector<double> scratchValues(MemoryFileSystem& files);

// The speeds ZEVIVAD.TMP holds, each by its symbol: zevivad-export's
// objects.
Json speedsOfScratch(MemoryFileSystem& files);

std::string bytesOf(const std::vector<double>& values);

// A run as zevivad ends it: how, its code, its exit status, its console,
// error output and files, and of a run that went through the fits and the
// speeds as doubles.
WorkAnswer programAnswer(const RunEnd& end, int status, const std::string& errors, MemoryFileSystem& files,
                         const std::string& console, const std::vector<double>& fits);

Json unitsObject();

// The failure that ended zevivad's run, after the speeds it did.
Json failureObject(const Failure& failure, std::size_t speedsDone);

// The run's answer without the check: the deck's identification, the
// speeds that ran, and how the run ended.
Json runHead(const WorkRequest& request, MemoryFileSystem& files, const std::string& console);

std::string scratchText(int fd);

void runAsZevivad(const WorkRequest& request, ProgramRun& run, RunEnd* end = nullptr, RunWatcher* watcher = nullptr);

// A range longer than the limit: refused before the run (400), the
// message ended by why. A deck whose reading or completion would fault is
// left to the run, which ends with that fault as zevivad does.
//   refusedRange(r, 10000, kPageRunsFewer) -> "the speed range holds more than 10000 speeds, more than ..."
std::optional<WorkAnswer> refusedRange(const WorkRequest& request, std::int64_t limit = kDefaultMaxSpeeds,
                                       const char* why = kPageRunsFewer);

// A table of zevivad-export of the prepared deck, as the program writes it.
std::string exportText(const std::string& name, ExportTable table, ExportFormat format, const PreparedDeck& deck,
                       SpeedVisitor* also = nullptr);

void addCheck(Json& j, const DeckCheck& check);

// The check computes as zevivad-check does, without the run's traps: what
// overflows in its own arithmetic (a Froude number at 1e150 kn) is
// infinite, and the run itself, in its probe process, faults as zevivad.
DeckCheck checkAsTheProgram(MemoryFileSystem& files, const std::string& name);

// How zevivad ends a deck before its speeds, as a run's answer: its kind,
// the failure's code and report or the console message, the exit status.
WorkAnswer deckEndAnswer(const DeckEnd& end);

}  // namespace zevivad::work
