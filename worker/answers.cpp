#include "worker/answers.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include <nlohmann/json.hpp>

#include "sweep/base_deck.h"
#include "sweep/best_variant.h"
#include "check/deck_check.h"
#include "cli/output.h"
#include "sweep/parameters.h"
#include "companion/prepared_deck.h"
#include "cli/program_end.h"
#include "sweep/study.h"
#include "companion/text_encoding.h"
#include "deck/input_deck.h"
#include "files/buffered_file.h"
#include "files/failure.h"
#include "files/memory_platform.h"
#include "files/system_platform.h"
#include "json/check_json.h"
#include "json/export_tables.h"
#include "json/failure_json.h"
#include "json/trace_json.h"
#include "numeric/floating_point.h"
#include "report/report_writer.h"
#include "report/speed_result_file.h"
#include "run/run_sequence.h"

namespace zevivad::work {

AtWork atWork;

WorkAnswer jsonAnswer(const Json& j, int status) {
  WorkAnswer answer;
  answer.status = status;
  answer.body = j.dump() + "\n";
  return answer;
}

WorkAnswer errorAnswer(int status, const std::string& message) {
  return jsonAnswer(Json{{"error", utf8Text(message)}}, status);
}

// A deck's bytes as they are; the server gives them as text in the
// encoding the request came in.
WorkAnswer deckAnswer(std::string deck) {
  WorkAnswer answer;
  answer.contentType = kDeckContentType;
  answer.body = std::move(deck);
  return answer;
}

std::string fileText(MemoryFileSystem& files, const char* name) {
  const auto it = files.files.find(name);
  return it == files.files.end() ? std::string() : it->second.content;
}

// The scratch file's records read back as the report reads them: each
// value the double its text reads to, 27 a speed.
std::vector<double> scratchValues(MemoryFileSystem& files) {
  std::vector<double> values;
  auto scratch = SpeedResultFile::open(files);
  if (!scratch.ok()) return values;
  for (;;) {
    auto record = scratch.value()->readNext();
    if (!record.ok()) break;
    for (double x : valuesInOrder(record.value())) values.push_back(x);
  }
  return values;
}

// The speeds ZEVIVAD.TMP holds, each by its symbol: zevivad-export's
// objects.
Json speedsOfScratch(MemoryFileSystem& files) {
  Json speeds = Json::array();
  const std::vector<double> values = scratchValues(files);
  for (std::size_t at = 0; at + kSpeedResultFields <= values.size(); at += kSpeedResultFields) {
    Json object;
    for (int k = 0; k < kSpeedResultFields; ++k) object[kSpeedResultFieldInfo[k].symbol] = values[at + k];
    speeds.push_back(object);
  }
  return speeds;
}

std::string bytesOf(const std::vector<double>& values) {
  return std::string(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(double));
}

// A run as zevivad ends it: how, its code, its exit status, its console,
// error output and files, and of a run that went through the fits and the
// speeds as doubles.
WorkAnswer programAnswer(const RunEnd& end, int status, const std::string& errors, MemoryFileSystem& files,
                         const std::string& console, const std::vector<double>& fits) {
  WorkAnswer answer;
  answer.end = static_cast<int>(end.kind);
  answer.exitStatus = status;
  answer.code = end.code ? failureCodeText(*end.code) : end.message ? end.message : "";
  answer.contentType = "application/x-zevivad-run";
  answer.parts.resize(kProgramParts);
  answer.parts[kConsolePart] = console;
  answer.parts[kErrorsPart] = errors;
  answer.parts[kReportPart] = fileText(files, kReportFileName);
  answer.parts[kScratchPart] = fileText(files, kScratchFileName);
  const std::vector<double> speeds = scratchValues(files);
  if (end.kind == RunEnd::Kind::Through) {
    answer.parts[kFitsPart] = bytesOf(fits);
    answer.parts[kSpeedsPart] = bytesOf(speeds);
  }
  // The failure as every way in shows it, after the speeds that ran.
  Json failure = nullptr;
  if (end.kind == RunEnd::Kind::Failure) {
    failure = failureJson(answer.code, answer.parts[kErrorsPart], status);
    failure["speedsDone"] = speeds.size() / kSpeedResultFields;
  }
  answer.body = Json{{"failure", failure}}.dump() + "\n";
  return answer;
}

Json unitsObject() {
  Json units;
  for (const auto& field : kSpeedResultFieldInfo) units[field.symbol] = field.unit;
  return units;
}

// The failure that ended zevivad's run, after the speeds it did.
Json failureObject(const Failure& failure, std::size_t speedsDone) {
  Json j = failureJson(failure);
  j["speedsDone"] = speedsDone;
  return j;
}

// The run's answer without the check: the deck's identification, the
// speeds that ran, and how the run ended.
Json runHead(const WorkRequest& request, MemoryFileSystem& files, const std::string& console) {
  Json j;
  j["deck"] = utf8Text(request.name);
  j["units"] = unitsObject();
  j["speeds"] = speedsOfScratch(files);
  j["console"] = utf8Text(console);
  j["failure"] = nullptr;
  j["end"] = nullptr;
  return j;
}

std::string scratchText(int fd) {
  std::string text;
  char buffer[1 << 16];
  ::lseek(fd, 0, SEEK_SET);
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  return text;
}

void runAsZevivad(const WorkRequest& request, ProgramRun& run, RunEnd* end, RunWatcher* watcher) {
  run.files.files[request.name].content = request.deck;
  atWork.files = &run.files;
  atWork.console = &run.console;
  StringSource reply(request.name + "\n");
  Platform platform{reply, run.console, run.errors, run.files, {}};
  run.status = runProgram(platform, end, watcher);
}

// A range longer than the limit: refused before the run, the message ended
// by why. A deck whose reading or completion would fault is left to the
// run, which ends with that fault as zevivad does.
std::optional<WorkAnswer> refusedRange(const WorkRequest& request, std::int64_t limit, const char* why) {
  MemoryFileSystem files(request.name, request.deck);
  std::int64_t speeds = 0;
  const TrialComputation trial;
  const bool clean = withoutFault([&] {
    auto loaded = loadDeckToRun(files, request.name);
    if (auto* deck = std::get_if<LoadedDeck>(&loaded)) speeds = deck->range.speedCount(limit);
  });
  if (clean && speeds > limit)
    return errorAnswer(400, "the speed range holds more than " + std::to_string(limit) + " speeds, " + why);
  return std::nullopt;
}

// A table of zevivad-export of the prepared deck, as the program writes it.
std::string exportText(const std::string& name, ExportTable table, ExportFormat format, const PreparedDeck& deck,
                       SpeedVisitor* also) {
  // In memory, not a file of the disk: nothing of a deck is stored.
  const int fd = ::memfd_create("export", MFD_CLOEXEC);
  if (fd < 0) return std::string();
  {
    std::unique_ptr<Output> out = Output::toDescriptor(fd);
    ExportRequest request;
    request.deckName = name;
    request.table = table;
    request.format = format;
    writeExport(request, *deck.calculation, deck.range, *out, also);
    (void)out->finish();
  }
  std::string text = scratchText(fd);
  ::close(fd);
  return text;
}

void addCheck(Json& j, const DeckCheck& check) {
  Json c = checkJson(check);
  asUtf8(c);
  j["fields"] = c["fields"];
  j["derived"] = c["derived"];
  j["derivedQuantities"] = c["derivedQuantities"];
  j["sampleRanges"] = c["sampleRanges"];
  j["findings"] = c["findings"];
}

// The check computes as zevivad-check does, without the run's traps: what
// overflows in its own arithmetic (a Froude number at 1e150 kn) is
// infinite, and the run itself, in its probe process, faults as zevivad.
DeckCheck checkAsTheProgram(MemoryFileSystem& files, const std::string& name) {
  const TrapsMask masked;
  return checkDeck(files, name);
}

// How zevivad ends a deck before its speeds, as a run's answer: its kind,
// the failure's code and report or the console message, the exit status.
WorkAnswer deckEndAnswer(const DeckEnd& end) {
  WorkAnswer answer = jsonAnswer(Json{{"error", "zevivad ends this deck before its speeds"}}, 409);
  switch (end.kind) {
    case DeckEnd::Kind::Failure:
      answer.end = static_cast<int>(RunEnd::Kind::Failure);
      answer.code = failureCodeText(end.failure->code);
      answer.exitStatus = exitStatusOf(end.failure->code);
      answer.body = Json{{"error", utf8Text(failureReport(*end.failure))}}.dump() + "\n";
      return answer;
    case DeckEnd::Kind::PointCount:
      answer.end = static_cast<int>(RunEnd::Kind::PointCount);
      break;
    case DeckEnd::Kind::NeverEndingRange:
      answer.end = static_cast<int>(RunEnd::Kind::NeverEndingRange);
      break;
    case DeckEnd::Kind::FailedFit:
      answer.end = static_cast<int>(RunEnd::Kind::FailedFit);
      break;
  }
  answer.code = end.message ? end.message : "";
  answer.exitStatus = 0;
  return answer;
}

}  // namespace zevivad::work
