#include "worker/serving.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include <nlohmann/json.hpp>

#include "companion/base_deck.h"
#include "companion/best_variant.h"
#include "companion/deck_check.h"
#include "companion/output.h"
#include "companion/parameters.h"
#include "companion/prepared_deck.h"
#include "companion/program_end.h"
#include "companion/study.h"
#include "companion/text_encoding.h"
#include "deck/input_deck.h"
#include "files/buffered_file.h"
#include "files/failure.h"
#include "files/memory_platform.h"
#include "files/posix_platform.h"
#include "json/check_json.h"
#include "json/export_tables.h"
#include "json/failure_json.h"
#include "json/trace_json.h"
#include "numeric/floating_point.h"
#include "report/report_writer.h"
#include "report/speed_result_file.h"
#include "run/run_sequence.h"
#include "worker/protocol.h"

namespace zevivad {
namespace {

using Json = nlohmann::ordered_json;

// What the fault handler needs of the request at work.
struct AtWork {
  const WorkRequest* request = nullptr;
  MemoryFileSystem* files = nullptr;
  StringSink* console = nullptr;
  std::string file;  // of a File request
  int traceFd = -1;  // of a Trace request: the JSON text so far
};

AtWork atWork;

WorkAnswer jsonAnswer(const Json& j, int status = 200) {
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

// The run ends here as zevivad ends at a fault: its buffered files written
// (into memory), then the answer of the request at work; then the worker
// ends.
void onFault(MathFault fault, const char* function) {
  const Failure failure = Failure::math(fault, function);
  BufferedFile::flushAllForTermination();
  WorkAnswer answer;
  const WorkRequest& request = *atWork.request;
  if (request.kind == WorkKind::Trace && atWork.traceFd >= 0) {
    // The trace closes with the failure, as zevivad-trace's does.
    Output::abandonAllForTermination(&failure);
    answer = jsonAnswer(Json());
    answer.body = scratchText(atWork.traceFd);
    answer.end = static_cast<int>(RunEnd::Kind::Failure);
    answer.code = failureCodeText(failure.code);
    answer.exitStatus = exitStatusOf(failure.code);
  } else if (request.kind == WorkKind::Program) {
    char report[256];
    const std::size_t n = formatFailureReport(failure, report, sizeof report);
    answer = programAnswer(RunEnd{RunEnd::Kind::Failure, nullptr, failure.code}, exitStatusOf(failure.code),
                           std::string(report, n), *atWork.files, atWork.console->text, {});
  } else if (request.kind == WorkKind::Run) {
    Json j = runHead(request, *atWork.files, atWork.console->text);
    j["failure"] = failureObject(failure, j["speeds"].size());
    answer = jsonAnswer(j);
  } else if (request.kind == WorkKind::File && (atWork.file == kReportFileName || atWork.file == kScratchFileName)) {
    // The file as zevivad leaves it at the fault.
    answer.contentType = "application/octet-stream";
    answer.body = fileText(*atWork.files, atWork.file.c_str());
  } else {
    answer = errorAnswer(409, "zevivad ends this deck with a failure: " + reportOnOneLine(failureReport(failure)));
  }
  answer.ending = true;
  (void)writeAnswer(1, answer);
  _exit(0);
}

// The deck in memory as zevivad's run leaves it: its files, console and
// exit status.
struct ProgramRun {
  MemoryFileSystem files;
  StringSink console;
  StringSink errors;
  int status = 0;
};

void runAsZevivad(const WorkRequest& request, ProgramRun& run, RunEnd* end = nullptr, RunWatcher* watcher = nullptr) {
  run.files.files[request.name].content = request.deck;
  atWork.files = &run.files;
  atWork.console = &run.console;
  StringSource reply(request.name + "\n");
  Platform platform{reply, run.console, run.errors, run.files, {}};
  run.status = runProgram(platform, end, watcher);
}

// The page-1 coefficients of the three fits: their count, then J of KT/J^2,
// KT of J and KQ of J.
std::vector<double> fitsOf(const WorkRequest& request) {
  MemoryFileSystem files(request.name, request.deck);
  std::vector<double> out;
  auto prepared = prepareDeck(files, request.name);
  if (auto* deck = std::get_if<PreparedDeck>(&prepared)) {
    const OpenWaterFits& f = deck->calculation->fits();
    out.push_back(f.coefficientCount);
    for (int i = 0; i < f.coefficientCount; ++i) out.push_back(f.jOfKTJ2[i]);
    for (int i = 0; i < f.coefficientCount; ++i) out.push_back(f.ktOfJ[i]);
    for (int i = 0; i < f.coefficientCount; ++i) out.push_back(f.kqOfJ[i]);
  }
  return out;
}

// The run exactly as zevivad makes it, any length of range: the Python
// module's run.
WorkAnswer program(const WorkRequest& request) {
  ProgramRun run;
  RunEnd end;
  runAsZevivad(request, run, &end);
  const std::vector<double> fits = end.kind == RunEnd::Kind::Through ? fitsOf(request) : std::vector<double>{};
  return programAnswer(end, run.status, run.errors.text, run.files, run.console.text, fits);
}

// A range longer than the page computes: refused before the run. A deck
// whose reading or completion would fault is left to the run, which ends
// with that fault as zevivad does.
std::optional<WorkAnswer> refusedRange(const WorkRequest& request) {
  MemoryFileSystem files(request.name, request.deck);
  std::int64_t speeds = 0;
  const TrialComputation trial;
  const bool clean = withoutFault([&] {
    auto loaded = loadDeckToRun(files, request.name);
    if (auto* deck = std::get_if<LoadedDeck>(&loaded)) speeds = deck->range.speedCount(kDefaultMaxSpeeds);
  });
  if (clean && speeds > kDefaultMaxSpeeds)
    return errorAnswer(400, "the speed range holds more than " + std::to_string(kDefaultMaxSpeeds) +
                                " speeds, more than the page runs; zevivad-sweep --max-speeds and zevivad run it");
  return std::nullopt;
}

// A table of zevivad-export of the prepared deck, as the program writes it.
std::string exportText(const std::string& name, ExportTable table, ExportFormat format, const PreparedDeck& deck,
                       SpeedVisitor* also = nullptr) {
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
  j["findings"] = c["findings"];
}

// The check computes as zevivad-check does, without the run's traps: what
// overflows in its own arithmetic (a Froude number at 1e150 kn) is
// infinite, and the run itself, in its probe process, faults as zevivad.
DeckCheck checkAsTheProgram(MemoryFileSystem& files, const std::string& name) {
  const TrapsMask masked;
  return checkDeck(files, name);
}

// What the page shows of a run, kept as zevivad's own run computes it:
// the fits once the phase is done, each speed's object, and what the check
// needs of the calculation.
class PageWatcher : public RunWatcher {
 public:
  explicit PageWatcher(const std::string& deckName) : deckName_(deckName) {}
  void phaseStep(PhaseStep step, const Calculation& calculation) override { recorder.phaseStep(step, calculation); }
  void prepared(const Calculation& calculation) override {
    head = speedsHeadJson(deckName_, calculation.deck());
    fits = fitsJson(deckName_, calculation);
  }
  void speedDone(const SpeedEvaluation& speed) override {
    speeds.push_back(speedJson(speed.result));
    recorder.speedDone(speed.result);
  }

  ProbeRecorder recorder;
  Json head, fits, speeds = Json::array();

 private:
  const std::string& deckName_;
};

// How zevivad refused the deck, for the page: its console message and what
// it means in English.
Json refusalObject(const RunEnd& end) {
  const std::string message = end.message ? end.message : "";
  const char* explanation = "";
  switch (end.kind) {
    case RunEnd::Kind::PointCount:
      explanation = message == std::string(deckErrorMessage(DeckError{DeckError::Kind::TooFewPoints})).substr(1)
                        ? "K7: the number of open-water diagram points IJ is less than 1."
                        : "K7: the number of open-water diagram points IJ is more than 13.";
      break;
    case RunEnd::Kind::NeverEndingRange:
      explanation = "K2: the speed step DV is 0 or less, so the speed range never ends.";
      break;
    case RunEnd::Kind::FailedFit:
      explanation = "K7 to K9: the open-water diagram (KT, KQ over Jo) cannot be fitted.";
      break;
    case RunEnd::Kind::Through:
    case RunEnd::Kind::Failure:
      break;
  }
  // With its console line control, the blank before it, as the page has
  // always had it.
  return {{"message", utf8Text(" " + message)}, {"explanation", explanation}};
}

// The run for the page, computed once, as zevivad computes it: the speeds
// and fits of that run, the check on what it found, its console and how it
// ended. A fault ends it in onFault.
WorkAnswer run(const WorkRequest& request) {
  if (auto refused = refusedRange(request)) return *refused;
  ProgramRun program;
  RunEnd end;
  PageWatcher watcher(request.name);
  runAsZevivad(request, program, &end, &watcher);
  MemoryFileSystem files(request.name, request.deck);
  if (end.kind != RunEnd::Kind::Through) {
    Json j = runHead(request, program.files, program.console.text);
    if (end.kind == RunEnd::Kind::Failure) {
      j["failure"] = failureJson(failureCodeText(*end.code), program.errors.text, program.status);
      j["failure"]["speedsDone"] = j["speeds"].size();
    } else {
      j["end"] = refusalObject(end);
    }
    addCheck(j, checkAsTheProgram(files, request.name));
    return jsonAnswer(j);
  }
  DeckCheck check;
  {
    const TrialComputation trial;  // the check's own arithmetic must not fault
    (void)withoutFault([&] { check = checkDeck(files, request.name, &watcher.recorder.finished()); });
  }
  Json j = std::move(watcher.head);
  j["speeds"] = std::move(watcher.speeds);
  j["fits"] = std::move(watcher.fits);
  addCheck(j, check);
  j["console"] = utf8Text(program.console.text);
  j["failure"] = nullptr;
  j["end"] = nullptr;
  return jsonAnswer(j);
}

WorkAnswer check(const WorkRequest& request) {
  MemoryFileSystem files(request.name, request.deck);
  Json j = checkJson(checkAsTheProgram(files, request.name));
  asUtf8(j);
  WorkAnswer answer;
  answer.body = j.dump(2) + "\n";
  return answer;
}

WorkAnswer file(const WorkRequest& request, const Json& options) {
  const std::string which = options.value("file", "");
  atWork.file = which;
  if (which == kReportFileName || which == kScratchFileName) {
    if (auto refused = refusedRange(request)) return *refused;
    ProgramRun program;
    runAsZevivad(request, program);
    WorkAnswer answer;
    answer.contentType = "application/octet-stream";
    answer.body = fileText(program.files, which.c_str());
    if (program.files.files.find(which) == program.files.files.end())
      return errorAnswer(409, "zevivad writes no " + which + " for this deck");
    return answer;
  }
  if (which != "csv" && which != "json")
    return errorAnswer(400, "file takes deck, ZEVIVAD.PRT, ZEVIVAD.TMP, csv or json");
  if (auto refused = refusedRange(request)) return *refused;
  MemoryFileSystem files(request.name, request.deck);
  auto prepared = prepareDeck(files, request.name);
  if (auto* end = std::get_if<DeckEnd>(&prepared)) {
    const std::string why =
        end->kind == DeckEnd::Kind::Failure ? reportOnOneLine(failureReport(*end->failure)) : std::string(end->message);
    return errorAnswer(409, "zevivad ends this deck before its speeds: " + why);
  }
  WorkAnswer answer;
  answer.contentType = which == "csv" ? "text/csv" : "application/json";
  answer.body = exportText(request.name, ExportTable::Speeds, which == "csv" ? ExportFormat::Csv : ExportFormat::Json,
                           std::get<PreparedDeck>(prepared));
  return answer;
}

// The deck read as a study's base: its fields' places.
std::optional<BaseDeck> baseOf(const WorkRequest& request, WorkAnswer* refusal) {
  std::string failure;
  auto base = BaseDeck::parse(request.deck, request.name, &failure);
  if (!base) *refusal = errorAnswer(400, "the deck cannot be read through: " + reportOnOneLine(failure));
  return base;
}

WorkAnswer edit(const WorkRequest& request, const Json& options) {
  const Json set = options.value("set", Json::object());
  if (!set.is_object()) return errorAnswer(400, "set takes an object of fields and their texts");
  if (options.value("typed", false)) {
    // The characters as typed, each in its field's columns: any field of
    // K1 to K9, in a deck read as far as it can be.
    const BaseDeck typing = BaseDeck::forTyping(request.deck, request.name);
    std::vector<FieldSetting> texts;
    for (const auto& [symbol, value] : set.items()) {
      const DeckField* field = deckField(symbol);
      if (!field) return errorAnswer(400, noFieldMessage(symbol));
      if (!value.is_string()) return errorAnswer(400, symbol + " takes a text");
      std::string error;
      auto text = typing.typedText(*field, value.get<std::string>(), &error);
      if (!text) return errorAnswer(400, error);
      texts.emplace_back(field, *text);
    }
    return deckAnswer(typing.withTexts(texts));
  }
  // Values as zevivad-sweep writes a variant's, the scales among them.
  WorkAnswer refusal;
  auto base = baseOf(request, &refusal);
  if (!base) return refusal;
  std::vector<std::string> settings;
  for (const auto& [symbol, value] : set.items())
    settings.push_back(symbol + "=" + (value.is_string() ? value.get<std::string>() : value.dump()));
  std::string error;
  auto deck = deckWithSettings(std::move(*base), settings, &error);
  if (!deck) return errorAnswer(400, error);
  return deckAnswer(*deck);
}

WorkAnswer studyCount(const WorkRequest& request, const Json& options) {
  WorkAnswer refusal;
  auto base = baseOf(request, &refusal);
  if (!base) return refusal;
  const Json params = options.value("params", Json::array());
  if (!params.is_array() || params.empty()) return errorAnswer(400, "params takes a list such as [\"B=31:33:0.5\"]");
  std::vector<std::string> texts;
  for (const Json& text : params) {
    if (!text.is_string()) return errorAnswer(400, "each of params is a text such as \"B=31:33:0.5\"");
    texts.push_back(text.get<std::string>());
  }
  std::string error;
  auto made = makeStudy(std::move(*base), texts, &error);
  if (!made) return errorAnswer(400, error);
  Study& study = *made;
  // A ranking at a speed that is none of the deck's is refused, as
  // zevivad-sweep --best refuses it.
  if (options.contains("rank") && options["rank"].is_string()) {
    if (auto request = parseBest(options["rank"].get<std::string>())) {
      if (auto mistake = bestSpeedMistake(*request, study.base.completed(), kDefaultMaxSpeeds))
        return errorAnswer(400, *mistake);
    }
  }
  const std::string diagram = options.value("diagram", "");
  if (!diagram.empty() && diagram != "bseries") return errorAnswer(400, "diagram takes bseries");
  study.bseries = diagram == "bseries";
  if (!options.contains("variant")) return jsonAnswer(Json{{"variants", study.variants}});
  // A variant's deck as zevivad-sweep --decks writes it.
  const Json& v = options["variant"];
  if (!v.is_number_integer() || v.get<long long>() < 1 || v.get<long long>() > study.variants)
    return errorAnswer(400, "variant takes 1 to " + std::to_string(study.variants));
  std::string status;
  auto deck = study.deckOf(v.get<long long>() - 1, &status);
  if (!deck) return errorAnswer(400, "variant " + v.dump() + " has no deck: " + status);
  return deckAnswer(*deck);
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

// zevivad-trace --json of the deck, the speeds of options {"speeds": [kn,
// ...]} or all; to the fault, and closed by it, for a deck that faults.
WorkAnswer trace(const WorkRequest& request, const Json& options) {
  std::vector<double> wanted;
  const Json speeds = options.value("speeds", Json::array());
  if (!speeds.is_array()) return errorAnswer(400, "speeds takes a list of knots");
  for (const Json& v : speeds) {
    if (!v.is_number()) return errorAnswer(400, "speeds takes a list of knots");
    wanted.push_back(v.get<double>());
  }
  MemoryFileSystem files(request.name, request.deck);
  auto loaded = loadDeckToRun(files, request.name);
  if (auto* end = std::get_if<DeckEnd>(&loaded)) return deckEndAnswer(*end);
  auto traced = tracedSpeeds(std::get<LoadedDeck>(loaded), wanted);
  if (auto* mistake = std::get_if<std::string>(&traced)) return errorAnswer(400, *mistake);
  // In memory, not a file of the disk: nothing of a deck is stored.
  const int fd = ::memfd_create("trace", MFD_CLOEXEC);
  if (fd < 0) return errorAnswer(500, "the trace cannot be written");
  atWork.traceFd = fd;
  std::optional<DeckEnd> end;
  {
    std::unique_ptr<Output> out = Output::toDescriptor(fd);
    end = writeTrace(*out, true, request.name, std::get<LoadedDeck>(loaded), std::get<std::vector<bool>>(traced));
    if (!end) (void)out->finish();
  }
  WorkAnswer answer = end ? deckEndAnswer(*end) : jsonAnswer(Json());
  if (!end) {
    answer.body = scratchText(fd);
    answer.end = static_cast<int>(RunEnd::Kind::Through);
    answer.exitStatus = 0;
  }
  atWork.traceFd = -1;
  ::close(fd);
  return answer;
}

WorkAnswer answerOf(const WorkRequest& request) {
  Json options = Json::object();
  if (!request.options.empty()) {
    options = Json::parse(request.options, nullptr, false);
    if (options.is_discarded() || !options.is_object()) return errorAnswer(400, "the options are not a JSON object");
  }
  switch (request.kind) {
    case WorkKind::Run:
      return run(request);
    case WorkKind::Check:
      return check(request);
    case WorkKind::Edit:
      return edit(request, options);
    case WorkKind::File:
      return file(request, options);
    case WorkKind::Study:
      return studyCount(request, options);
    case WorkKind::Program:
      return program(request);
    case WorkKind::Trace:
      return trace(request, options);
  }
  return errorAnswer(400, "no such work");
}

}  // namespace

int runWorker() {
  signal(SIGINT, SIG_IGN);  // the runner stops its workers itself
  signal(SIGPIPE, SIG_IGN);
  setMathFaultHandler(onFault);
  enableFloatingPointTraps();
  for (;;) {
    auto request = readRequest(0);
    if (!request) return 0;
    atWork = AtWork{};
    atWork.request = &*request;
    WorkAnswer answer;
    try {
      answer = answerOf(*request);
    } catch (const std::exception& e) {
      answer = errorAnswer(500, std::string("the worker failed: ") + e.what());
      answer.ending = true;
    }
    if (!writeAnswer(1, answer) || answer.ending) return 0;
  }
}

}  // namespace zevivad
