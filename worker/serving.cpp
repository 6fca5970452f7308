#include "worker/serving.h"

#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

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
#include "numeric/kept_results.h"
#include "report/report_writer.h"
#include "report/speed_result_file.h"
#include "run/run_sequence.h"

#include "worker/answers.h"
#include "worker/requests.h"

namespace zevivad {
namespace {

using namespace work;

// The run ends here as zevivad ends at a fault: its buffered files written
// (into memory), then the answer of the request at work; then the worker
// ends.
void onFault(MathFault fault, const char* function) {
  const Failure failure = Failure::math(fault, function);
  // Comes before the branches that answer with the run's files: text still in a buffer would be
  // missing from their answers.
  BufferedFile::flushAllForTermination();
  WorkAnswer answer;
  const WorkRequest& request = *atWork.request;
  if (request.kind == WorkKind::Trace && atWork.traceFd >= 0) {
    // The trace closes with the failure, as zevivad-trace's does.
    Output::abandonAllForTermination(&failure);
    // Only the envelope of this answer is kept; its body becomes the trace text written up to the
    // fault.
    answer = jsonAnswer(Json());
    answer.body = scratchText(atWork.traceFd);
    answer.end = static_cast<int>(RunEnd::Kind::Failure);
    answer.code = failureCodeText(failure.code);
    answer.exitStatus = exitStatusOf(failure.code);
  } else if (request.kind == WorkKind::Program) {
    char report[256];
    const std::size_t n = formatFailureReport(failure, report, sizeof report);
    // A run cut short gives no fits, hence the empty list, as in program() for an end other than
    // Through.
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
  // Keeps askWorker from putting this worker back among the idle ones.
  answer.ending = true;
  (void)writeAnswer(1, answer);
  // Skips destructors and exit handlers, since the interrupted calculation is still on the stack.
  _exit(0);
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
      return program(request, options);
    case WorkKind::Trace:
      return trace(request, options);
    case WorkKind::Match:
      return match(request, options);
    case WorkKind::AtSpeed:
      return atSpeed(request, options);
    case WorkKind::Propeller:
      return propeller(request, options);
    case WorkKind::Efficiency:
      return efficiencyIndices(request, options);
  }
  return errorAnswer(400, "no such work");
}

}  // namespace

// The runner gone (its end of the requests' pipe closed: it ended, was
// killed, or let the worker go) ends the worker at once, also in the
// middle of a run that would not end by itself. Only a pipe or a socket
// is watched: nothing else tells of its other end.
static void endWithTheRunner() {
  struct stat st {};
  if (::fstat(0, &st) != 0 || !(S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))) return;
  std::thread([] {
    for (;;) {
      pollfd p{0, 0, 0};  // no events asked: a hang-up or an error alone wakes it
      const int ready = ::poll(&p, 1, -1);
      if (ready > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) ::_exit(0);
      if (ready < 0 && errno != EINTR) return;
    }
  }).detach();
}

// The processor time the next answer may take on top of what the worker
// has taken, in whole seconds, one more than its allowance: past it the
// kernel ends the worker (SIGXCPU), whatever its runner does or has
// stopped doing. No core is left of that end.
static void boundProcessorTime(int milliseconds) {
  rusage used{};
  rlimit limit{};
  if (::getrusage(RUSAGE_SELF, &used) != 0 || ::getrlimit(RLIMIT_CPU, &limit) != 0) return;
  rlim_t soft = static_cast<rlim_t>(used.ru_utime.tv_sec + used.ru_stime.tv_sec + 1) +
                static_cast<rlim_t>((milliseconds + 999) / 1000) + 1;
  if (limit.rlim_max != RLIM_INFINITY && soft > limit.rlim_max) soft = limit.rlim_max;
  limit.rlim_cur = soft;
  (void)::setrlimit(RLIMIT_CPU, &limit);
}

int runWorker(bool onProcessor, int processorMilliseconds) {
  if (processorMilliseconds > 0) {
    const rlimit noCore{0, 0};
    (void)::setrlimit(RLIMIT_CORE, &noCore);
  }
  signal(SIGINT, SIG_IGN);  // the runner stops its workers itself
  signal(SIGPIPE, SIG_IGN);
  endWithTheRunner();
  setMathFaultHandler(onFault);
  enableFloatingPointTraps();
  keepResults();  // request after request, many of the same deck
  RequestReader requests(0, onProcessor);
  for (;;) {
    std::string mistake;
    auto request = requests.next(&mistake);
    if (!request && !mistake.empty()) {
      // A frame that is none of ours: said, and the worker ends, as the
      // stream cannot be read on after it.
      WorkAnswer refused = errorAnswer(400, "the worker's request is malformed: " + mistake);
      refused.ending = true;
      (void)writeAnswer(1, refused);
      return 1;
    }
    if (!request) return 0;
    atWork = AtWork{};
    atWork.request = &*request;
    if (processorMilliseconds > 0) boundProcessorTime(answerAllowance(request->kind, processorMilliseconds));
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
