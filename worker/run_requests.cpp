#include "worker/requests.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <limits>
#include <optional>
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
#include "json/request_members.h"
#include "json/trace_json.h"
#include "numeric/floating_point.h"
#include "report/report_writer.h"
#include "report/speed_result_file.h"
#include "run/run_sequence.h"

#include "worker/answers.h"
#include "match/engine_match.h"
#include "sweep/lean_run.h"
#include "json/efficiency_json.h"
#include "json/match_json.h"
#include "json/propeller_json.h"
#include "numeric/single_precision.h"

namespace zevivad::work {
namespace {

// The page-1 coefficients of the three fits: their count, then J of KT/J^2,
// KT of J and KQ of J.
std::vector<double> fitsOf(const OpenWaterFits& f) {
  std::vector<double> out;
  out.push_back(f.coefficientCount);
  for (int i = 0; i < f.coefficientCount; ++i) out.push_back(f.jOfKTJ2[i]);
  for (int i = 0; i < f.coefficientCount; ++i) out.push_back(f.ktOfJ[i]);
  for (int i = 0; i < f.coefficientCount; ++i) out.push_back(f.kqOfJ[i]);
  return out;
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

// A script's decks are mostly one deck with a field or two set, read
// again by those fields alone.
LeanRunner leanRunner;

// A lean run, for a run that goes through: the speeds as the program's run
// computes them, its scratch file's text and values, the fits and the
// check's warnings, without the report's pages or the rest of the check.
// Anything else (a deck that does not read through, a refused range or
// diagram, more speeds than limit) is the answer of kind Failure with no
// parts: the caller makes the whole run, which says exactly how zevivad
// ends. A fault ends the worker, as in the whole run.
WorkAnswer leanProgram(const WorkRequest& request, std::int64_t limit) {
  ProgramRun run;  // for the fault's answer, which the caller does not take either
  atWork.files = &run.files;
  atWork.console = &run.console;
  struct Speeds : SpeedVisitor {
    void speedDone(std::int64_t, const SpeedEvaluation& speed) override {
      const auto stored = valuesInOrder(appendSpeedRecordReadBack(scratch, speed.result));
      values.append(reinterpret_cast<const char*>(stored.data()), sizeof stored);
    }
    std::string scratch, values;
  } speeds;
  const LeanRun lean =
      leanRunner.run(request.deck, request.name, limit > 0 ? limit : std::numeric_limits<std::int64_t>::max(), speeds);
  WorkAnswer answer;
  answer.parts.resize(kProgramParts);
  if (lean.end != LeanRun::End::Through) {
    answer.end = static_cast<int>(RunEnd::Kind::Failure);
    return answer;
  }
  answer.end = static_cast<int>(RunEnd::Kind::Through);
  answer.contentType = "application/x-zevivad-run";
  answer.parts[kScratchPart] = std::move(speeds.scratch);
  answer.parts[kSpeedsPart] = std::move(speeds.values);
  answer.parts[kFitsPart] = bytesOf(fitsOf(lean.fits));
  Json findings = findingsJson(lean.check, Finding::Level::Warning);
  asUtf8(findings);
  answer.body = Json{{"failure", nullptr}, {"findings", std::move(findings)}}.dump() + "\n";
  return answer;
}

}  // namespace

// The run exactly as zevivad makes it, any length of range: the Python
// module's run.
WorkAnswer program(const WorkRequest& request, const Json& options) {
  // Bounded when the caller asks ({"maxSpeeds": N}): the Python module's
  // run(max_speeds=...).
  const Json limit = options.value("maxSpeeds", Json(nullptr));
  // {"lean": true}: only what a run that goes through gives besides its
  // report, and of the check only its warnings.
  if (options.value("lean", false) == true)
    return leanProgram(request, limit.is_number_integer() ? limit.get<long long>() : 0);
  if (limit.is_number_integer() && limit.get<long long>() > 0) {
    if (auto refused = refusedRange(request, limit.get<long long>(), "more than max_speeds")) return *refused;
  }
  // {"check": true}: the check's findings too, on what this run found (the
  // Python module's warnings), not a second run. The fits are the run's.
  struct Recording : RunWatcher {
    explicit Recording(bool checked) : checked(checked) {}
    void phaseStep(PhaseStep step, const Calculation& calculation) override {
      if (checked) recorder.phaseStep(step, calculation);
    }
    void prepared(const Calculation& calculation) override { fits = fitsOf(calculation.fits()); }
    void speedDone(const SpeedEvaluation& speed) override {
      if (checked) recorder.speedDone(speed.result);
    }
    bool checked;
    ProbeRecorder recorder;
    std::vector<double> fits;
  };
  const bool checked = options.value("check", false) == true;
  Recording recording(checked);
  ProgramRun run;
  RunEnd end;
  runAsZevivad(request, run, &end, &recording);
  const std::vector<double> fits = end.kind == RunEnd::Kind::Through ? recording.fits : std::vector<double>{};
  WorkAnswer answer = programAnswer(end, run.status, run.errors.text, run.files, run.console.text, fits);
  if (checked) {
    MemoryFileSystem files(request.name, request.deck);
    DeckCheck check;
    if (end.kind == RunEnd::Kind::Through) {
      const TrialComputation trial;  // the check's own arithmetic must not fault
      (void)withoutFault([&] { check = checkDeck(files, request.name, &recording.recorder.finished()); });
    } else {
      check = checkAsTheProgram(files, request.name);
    }
    Json body = Json::parse(answer.body);
    Json findings = findingsJson(check);
    asUtf8(findings);
    body["findings"] = std::move(findings);
    if (body["failure"].is_object()) addFailureDescription(body["failure"], check);
    answer.body = body.dump() + "\n";
  }
  return answer;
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
    const DeckCheck check = checkAsTheProgram(files, request.name);
    if (end.kind == RunEnd::Kind::Failure) {
      j["failure"] = failureJson(failureCodeText(*end.code), program.errors.text, program.status);
      j["failure"]["speedsDone"] = j["speeds"].size();
      addFailureDescription(j["failure"], check);
    } else {
      j["end"] = refusalObject(end);
    }
    addCheck(j, check);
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
  // What the page's engine and propeller panels start from for this deck:
  // an engine sized on it and the screw's diameter of K6.
  j["suggested"] = nullptr;
  {
    MemoryFileSystem again(request.name, request.deck);
    auto prepared = prepareDeck(again, request.name);
    if (auto* deck = std::get_if<PreparedDeck>(&prepared)) {
      std::optional<EngineSettings> engine;
      const TrialComputation trial;  // a deck whose speeds fault suggests nothing
      if (withoutFault([&] { engine = suggestedEngine(*deck->calculation, deck->range); }) && engine)
        j["suggested"] = {{"mcr", engine->mcr}, {"rpm", engine->rpm}, {"D", deck->calculation->deck().D}};
    }
  }
  j["console"] = utf8Text(program.console.text);
  j["failure"] = nullptr;
  j["end"] = nullptr;
  return jsonAnswer(j);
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
  if (auto refused = refusedRange(request, kDefaultMaxSpeeds, "more than a trace shows")) return *refused;
  MemoryFileSystem files(request.name, request.deck);
  auto loaded = loadDeckToRun(files, request.name);
  if (auto* end = std::get_if<DeckEnd>(&loaded)) return deckEndAnswer(*end);
  auto traced = tracedSpeeds(std::get<LoadedDeck>(loaded).range, wanted);
  if (auto* mistake = std::get_if<std::string>(&traced)) return errorAnswer(400, *mistake);
  // In memory, not a file of the disk: nothing of a deck is stored.
  const int fd = ::memfd_create("trace", MFD_CLOEXEC);
  if (fd < 0) return errorAnswer(500, "the trace cannot be written");
  atWork.traceFd = fd;
  std::optional<DeckEnd> end;
  {
    std::unique_ptr<Output> out = Output::toDescriptor(fd);
    end = writeTrace(*out, true, request.name, std::get<LoadedDeck>(loaded), std::get<TracedSpeeds>(traced));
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

// The deck prepared for a request at speeds of its own choosing: or the
// answer that ends it (a deck zevivad ends before its speeds, a one-point
// diagram).
std::variant<PreparedDeck, WorkAnswer> preparedFor(const WorkRequest& request, MemoryFileSystem& files) {
  if (auto refused = refusedRange(request)) return *refused;
  auto prepared = prepareDeck(files, request.name);
  if (auto* end = std::get_if<DeckEnd>(&prepared)) return deckEndAnswer(*end);
  return std::move(std::get<PreparedDeck>(prepared));
}

WorkAnswer match(const WorkRequest& request, const Json& options) {
  EngineSettings engine;
  if (auto mistake = engineSettingsOf(options, &engine)) return errorAnswer(400, *mistake);
  MemoryFileSystem files(request.name, request.deck);
  auto prepared = preparedFor(request, files);
  if (auto* answer = std::get_if<WorkAnswer>(&prepared)) return *answer;
  const PreparedDeck& deck = std::get<PreparedDeck>(prepared);
  if (deck.calculation->deck().IJ == 1)
    return errorAnswer(400, "a deck of a one-point diagram has no propeller to match");
  auto found = matchEngine(*deck.calculation, deck.range, engine);
  if (auto* mistake = std::get_if<std::string>(&found)) return errorAnswer(422, *mistake);
  // With what its figures draw, for the page.
  const EngineMatch& m = std::get<EngineMatch>(found);
  const EngineFigures figures = engineFigures(engine, m, rangeResults(*deck.calculation, deck.range));
  return jsonAnswer(matchJson(request.name, engine, m, &figures));
}

WorkAnswer efficiencyIndices(const WorkRequest& request, const Json& options) {
  efficiency::EfficiencySettings settings;
  if (auto mistake = efficiencySettingsOf(options, &settings)) return errorAnswer(400, *mistake);
  MemoryFileSystem files(request.name, request.deck);
  auto prepared = preparedFor(request, files);
  if (auto* answer = std::get_if<WorkAnswer>(&prepared)) return *answer;
  const PreparedDeck& deck = std::get<PreparedDeck>(prepared);
  auto found = efficiency::efficiencyOf(*deck.calculation, deck.range, settings);
  if (auto* mistake = std::get_if<std::string>(&found)) return errorAnswer(422, *mistake);
  return jsonAnswer(efficiencyJson(request.name, settings, std::get<efficiency::EfficiencyAnswer>(found)));
}

WorkAnswer atSpeed(const WorkRequest& request, const Json& options) {
  const Json knots = options.value("knots", Json(nullptr));
  if (!knots.is_number()) return errorAnswer(400, "knots takes a speed in knots");
  MemoryFileSystem files(request.name, request.deck);
  auto prepared = preparedFor(request, files);
  if (auto* answer = std::get_if<WorkAnswer>(&prepared)) return *answer;
  const PreparedDeck& deck = std::get<PreparedDeck>(prepared);
  auto traced = tracedSpeeds(deck.range, {knots.get<double>()});
  if (auto* mistake = std::get_if<std::string>(&traced)) return errorAnswer(400, *mistake);
  const double Vms = speedInRange(deck.range, knots.get<double>());
  return jsonAnswer(Json{{"row", speedJson(deck.calculation->evaluate(Vms).result)}});
}

WorkAnswer propeller(const WorkRequest& request, const Json& options) {
  PropellerRequest wanted;
  if (auto mistake = propellerRequestOf(options, &wanted)) return errorAnswer(400, *mistake);
  if (auto refused = refusedRange(request)) return *refused;
  std::string failure;
  auto base = BaseDeck::parse(request.deck, request.name, &failure);
  if (!base) return errorAnswer(409, "zevivad ends this deck before its speeds: " + reportOnOneLine(failure));
  auto designed = designPropeller(*base, request.name, wanted.condition, wanted.bounds);
  if (auto* none = std::get_if<NoPropeller>(&designed))
    return errorAnswer(none->mistake ? 400 : 422, none->mistake ? asMembers(none->message) : none->message);
  const PropellerDesign& design = std::get<PropellerDesign>(designed);
  Json j = propellerJson(design, true);
  const Json search = propellerSearchJson(wanted, design);
  for (const auto& [key, value] : search.items()) j[key] = value;
  WorkAnswer answer = jsonAnswer(j);
  answer.parts = {design.deck};
  return answer;
}

}  // namespace zevivad::work
