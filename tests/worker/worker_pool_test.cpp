// The one pool of zevivad-worker processes, as the server and the Python
// module use it: a run's end and files as fields, a fault that ends its
// worker, a worker killed while idle, the time limit, a wait given up.

#include "worker/worker_pool.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "files/system_platform.h"
#include "report/report_writer.h"
#include "run/run_sequence.h"
#include "tests/fixtures/deck_text.h"

namespace zevivad {
namespace {

using fixtures::deckText;
using fixtures::withCard;

WorkRequest programRequest(const std::string& deck) {
  return WorkRequest{WorkKind::Program, "container_ship.dat", deck, ""};
}

// As the server and the interpreter do: a worker gone is found by its
// pipe's error, not by SIGPIPE.
const bool kPipeSignalIgnored = signal(SIGPIPE, SIG_IGN) != SIG_ERR;

// Kills the zevivad-worker children of this process, as a user's kill or
// the kernel's out-of-memory killer would: how many.
int killWorkerChildren() {
  int killed = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string stat = fixtures::readFile(entry.path() / "stat");
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos || stat.find("(zevivad-worker)") == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 2));
    char state;
    int parent = 0;
    rest >> state >> parent;
    if (parent != ::getpid()) continue;
    ::kill(std::stoi(entry.path().filename().string()), SIGKILL);
    ++killed;
  }
  return killed;
}

// The same with each side waiting a moment on its processor for the
// other, as the Python module's pool does.
TEST(WorkerPool, RunIsAnsweredWithItsEndAndFilesAsFields) {
  for (const bool onProcessor : {false, true}) {
    SCOPED_TRACE(onProcessor ? "waiting on the processor" : "sleeping");
    WorkerPool pool(ZEVIVAD_WORKER_BINARY, PoolLimits{1, -1, 0, onProcessor});
    const WorkAnswer through = pool.ask(programRequest(deckText("container_ship.dat")));
    EXPECT_EQ(through.end, static_cast<int>(RunEnd::Kind::Through));
    EXPECT_EQ(through.exitStatus, 0);
    EXPECT_FALSE(through.ending);
    ASSERT_EQ(through.parts.size(), kProgramParts);
    EXPECT_EQ(through.parts[kReportPart], fixtures::readFile(fixtures::kTestData / "expected" / "container_ship.PRT"));
    EXPECT_EQ(through.parts[kSpeedsPart].size() % (27 * sizeof(double)), 0u);
    EXPECT_FALSE(through.parts[kFitsPart].empty());

    // B = 0 divides: the worker answers with the failure, then ends, and the
    // next request finds a new one.
    const std::string zeroBreadth = withCard(deckText("container_ship.dat"), 3,
                                             "      200.      205.        0.       10.       10.       97.    42640.");
    const WorkAnswer fault = pool.ask(programRequest(zeroBreadth));
    EXPECT_TRUE(fault.ending);
    EXPECT_EQ(fault.end, static_cast<int>(RunEnd::Kind::Failure));
    EXPECT_EQ(fault.code, "M6103");
    EXPECT_EQ(fault.exitStatus, 131);
    EXPECT_NE(fault.parts[kErrorsPart].find("divide by 0"), std::string::npos);
    EXPECT_EQ(pool.workers(), 0);
    EXPECT_EQ(pool.ask(programRequest(deckText("container_ship.dat"))).exitStatus, 0);
    EXPECT_EQ(pool.workers(), 1);

    // Lean: the run without its report, its scratch file and speeds the
    // whole run's; the fault ends the worker as before.
    WorkRequest lean = programRequest(deckText("container_ship.dat"));
    lean.options = R"({"lean":true})";
    const WorkAnswer leanThrough = pool.ask(lean);
    EXPECT_EQ(leanThrough.end, static_cast<int>(RunEnd::Kind::Through));
    ASSERT_EQ(leanThrough.parts.size(), kProgramParts);
    EXPECT_EQ(leanThrough.parts[kReportPart], "");
    EXPECT_EQ(leanThrough.parts[kScratchPart], through.parts[kScratchPart]);
    EXPECT_EQ(leanThrough.parts[kSpeedsPart], through.parts[kSpeedsPart]);
    EXPECT_EQ(leanThrough.parts[kFitsPart], through.parts[kFitsPart]);
    lean.deck = zeroBreadth;
    EXPECT_TRUE(pool.ask(lean).ending);
    EXPECT_EQ(pool.workers(), 0);
    pool.shutdown();
    EXPECT_EQ(pool.workers(), 0);
  }
}

TEST(WorkerPool, WorkerKilledWhileIdleIsReplacedAndTheRequestGoesAgain) {
  ASSERT_TRUE(kPipeSignalIgnored);
  WorkerPool pool(ZEVIVAD_WORKER_BINARY, PoolLimits{1, -1, 0});
  const WorkRequest check{WorkKind::Check, "ship.dat", deckText("container_ship.dat"), ""};
  ASSERT_EQ(pool.ask(check).status, 200);
  ASSERT_EQ(killWorkerChildren(), 1);
  ::usleep(50000);
  const WorkAnswer again = pool.ask(check);
  EXPECT_EQ(again.status, 200);
  EXPECT_NE(again.body.find("\"fields\""), std::string::npos);
}

TEST(WorkerPool, TimeLimitAndAGivenUpWaitStopTheWorker) {
  // A range of 10^7 speeds takes far longer than a millisecond.
  const std::string longRange = withCard(deckText("container_ship.dat"), 2,
                                         "     1.025" + std::string(30, ' ') + "        1.   100000.      0.01");
  {
    WorkerPool pool(ZEVIVAD_WORKER_BINARY, PoolLimits{1, 1, 0});
    const WorkAnswer late = pool.ask(programRequest(longRange));
    EXPECT_EQ(late.status, 503);
    EXPECT_NE(errorOfAnswer(late).find("took longer than"), std::string::npos);
    EXPECT_EQ(pool.workers(), 0);
  }
  WorkerPool pool(ZEVIVAD_WORKER_BINARY, PoolLimits{1, -1, 0});
  int asked = 0;
  bool givenUp = false;
  const WorkAnswer stopped = pool.ask(
      programRequest(longRange), [&] { return ++asked < 3; }, &givenUp);
  EXPECT_TRUE(givenUp);
  EXPECT_EQ(stopped.status, 499);
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(pool.workers(), 0);
}

TEST(WorkerPool, MissingProgramIsThePoolsOwnAnswer) {
  WorkerPool pool("/nonexistent/zevivad-worker", PoolLimits{});
  const WorkAnswer answer = pool.ask(programRequest("deck"));
  EXPECT_EQ(answer.status, 500);
  EXPECT_NE(errorOfAnswer(answer).find("no worker process can be started"), std::string::npos);
  EXPECT_EQ(errorOfAnswer(WorkAnswer{}), "");
}

}  // namespace
}  // namespace zevivad

namespace zevivad {
namespace {

// A zevivad-worker of this test's own, its standard input and output the
// test's pipes.
struct DirectWorker {
  explicit DirectWorker(const char* argument = nullptr) {
    int in[2], out[2];
    EXPECT_EQ(::pipe(in), 0);
    EXPECT_EQ(::pipe(out), 0);
    pid = ::fork();
    if (pid == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      ::close(in[1]);
      ::close(out[0]);
      ::execl(ZEVIVAD_WORKER_BINARY, "zevivad-worker", argument, static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    toWorker = in[1];
    fromWorker = out[0];
  }
  // Its exit status once its input is closed, or (closing: false) once it
  // ends by itself.
  int end(bool closing = true) {
    if (closing && toWorker >= 0) ::close(toWorker), toWorker = -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (toWorker >= 0) ::close(toWorker);
    ::close(fromWorker);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  }
  std::optional<WorkAnswer> answer() {
    Unanswered why;
    return readAnswer(fromWorker, 60000, WaitHook(), &why);
  }
  pid_t pid = -1;
  int toWorker = -1, fromWorker = -1;
};

std::string frame(std::uint32_t kind, const std::vector<std::uint64_t>& lengths, const std::string& bytes = "") {
  std::string out(reinterpret_cast<const char*>(&kind), sizeof kind);
  for (std::uint64_t n : lengths) out.append(reinterpret_cast<const char*>(&n), sizeof n);
  return out + bytes;
}

// Requests written together are each answered, in order; a frame whose
// text is longer than the request may hold is refused at once, as one
// line, and the worker ends; never an abort.
TEST(WorkerProtocol, EachRequestWholeOrRefused) {
  {
    DirectWorker w;
    // Both in the pipe before the worker has read a byte of either.
    const WorkRequest r{WorkKind::Check, "container_ship.dat", deckText("container_ship.dat"), ""};
    ASSERT_TRUE(writeRequest(w.toWorker, r));
    ASSERT_TRUE(writeRequest(w.toWorker, r));
    for (int k = 0; k < 2; ++k) {
      const auto a = w.answer();
      ASSERT_TRUE(a) << k;
      EXPECT_EQ(a->status, 200) << k;
    }
    EXPECT_EQ(w.end(), 0);
  }
  for (const std::uint64_t length : {std::uint64_t{1} << 32, std::uint64_t{1} << 30}) {
    DirectWorker w;
    // A name of ours, then a deck longer than any the worker takes, with
    // no byte of it sent.
    std::string head = frame(static_cast<std::uint32_t>(WorkKind::Check), {5}, "d.dat");
    head.append(reinterpret_cast<const char*>(&length), sizeof length);
    ASSERT_TRUE(writeAllBytes(w.toWorker, head.data(), head.size()));
    const auto a = w.answer();
    ASSERT_TRUE(a) << length;
    EXPECT_EQ(a->status, 400);
    EXPECT_NE(a->body.find("the worker's request is malformed: the request's deck of " + std::to_string(length) +
                           " bytes is over its 67108864"),
              std::string::npos)
        << a->body;
    EXPECT_EQ(w.end(false), 1);  // by itself, its input still open
  }
}

// A worker whose runner keeps no time (stopped, say) still ends: an answer
// past its processor-time allowance ends its worker by SIGXCPU, on the
// worker's own limit; an answer within it leaves the worker serving.
TEST(WorkerProtocol, AnAnswerPastItsProcessorTimeEndsItsWorker) {
  DirectWorker w("--cpu-milliseconds=500");
  const WorkRequest quick{WorkKind::Check, "container_ship.dat", deckText("container_ship.dat"), ""};
  ASSERT_TRUE(writeRequest(w.toWorker, quick));
  const auto a = w.answer();
  ASSERT_TRUE(a);
  EXPECT_EQ(a->status, 200);
  // 10^10 speeds: days of processor time, ended after about two seconds of it.
  const WorkRequest endless{WorkKind::Program, "long.dat",
                            withCard(deckText("container_ship.dat"), 2,
                                     "     1.025" + std::string(30, ' ') + "        1.  1000000.    0.0001"),
                            "{\"check\":false}"};
  ASSERT_TRUE(writeRequest(w.toWorker, endless));
  EXPECT_EQ(w.end(false), -SIGXCPU);
}

// A worker whose runner is killed in the middle of a run that would take
// days (10^10 speeds) ends at once: its requests' pipe is closed.
TEST(WorkerProtocol, AWorkerEndsWithItsRunner) {
  int told[2];
  ASSERT_EQ(::pipe(told), 0);
  const pid_t runner = ::fork();
  if (runner == 0) {
    // The runner: its worker, a request it never waits for, then killed.
    ::close(told[0]);
    DirectWorker w;
    const WorkRequest endless{WorkKind::Program, "long.dat",
                              withCard(deckText("container_ship.dat"), 2,
                                       "     1.025" + std::string(30, ' ') + "        1.  1000000.    0.0001"),
                              "{\"check\":false}"};
    (void)writeRequest(w.toWorker, endless);
    (void)::write(told[1], &w.pid, sizeof w.pid);
    ::pause();
    ::_exit(0);
  }
  ::close(told[1]);
  pid_t worker = -1;
  ASSERT_EQ(::read(told[0], &worker, sizeof worker), static_cast<ssize_t>(sizeof worker));
  ::close(told[0]);
  ::usleep(200000);  // the run begun
  ::kill(runner, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(runner, &status, 0), runner);
  // Gone, or a zombie that nobody of this test reaps, within 10 s.
  bool ended = false;
  for (int k = 0; k < 1000 && !ended; ++k) {
    const std::string stat = fixtures::readFile("/proc/" + std::to_string(worker) + "/stat");
    const std::size_t close = stat.rfind(')');
    ended = stat.empty() || close == std::string::npos || stat[close + 2] == 'Z';
    if (!ended) ::usleep(10000);
  }
  EXPECT_TRUE(ended);
  if (!ended) ::kill(worker, SIGKILL);
}

}  // namespace
}  // namespace zevivad
