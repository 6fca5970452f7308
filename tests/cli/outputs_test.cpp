// What every companion does with its outputs: none is ever written over the
// deck, named directly or through a symbolic link, and an interrupted
// program leaves no file behind and ends by its signal.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "tests/fixtures/deck_text.h"
#include "tests/fixtures/program_run.h"

namespace zevivad {
namespace {

using fixtures::Outcome;
using fixtures::RunDirectory;
namespace fs = std::filesystem;

struct Refusal {
  const char* what;
  const char* program;
  std::vector<std::string> arguments;
};

std::vector<Refusal> refusals() {
  std::vector<Refusal> r;
#ifdef ZEVIVAD_EXPORT_BINARY
  r.push_back({"export -o the deck", ZEVIVAD_EXPORT_BINARY, {"-o", "ship.dat", "ship.dat"}});
  r.push_back({"export -o a link to it", ZEVIVAD_EXPORT_BINARY, {"-o", "link.dat", "ship.dat"}});
#endif
#ifdef ZEVIVAD_PLOT_BINARY
  // A figure's file name must end in its format: a deck named like one.
  r.push_back({"plot -o the deck", ZEVIVAD_PLOT_BINARY, {"--only", "power", "-o", "p.svg", "p.svg"}});
  r.push_back({"plot -o a link to it", ZEVIVAD_PLOT_BINARY, {"--only", "power", "-o", "plink.svg", "p.svg"}});
#endif
#ifdef ZEVIVAD_SWEEP_BINARY
  r.push_back({"sweep -o the deck", ZEVIVAD_SWEEP_BINARY, {"-o", "ship.dat", "ship.dat", "B=31,32"}});
  r.push_back({"sweep -o a link to it", ZEVIVAD_SWEEP_BINARY, {"-o", "link.dat", "ship.dat", "B=31,32"}});
  r.push_back({"sweep --decks over it", ZEVIVAD_SWEEP_BINARY, {"--decks", "d", "ship.dat", "B=31,32"}});
#endif
  return r;
}

TEST(Outputs, NeverWrittenOverTheDeck) {
  const std::string deck = fixtures::deckText("container_ship.dat");
  for (const Refusal& r : refusals()) {
    SCOPED_TRACE(r.what);
    RunDirectory dir;
    dir.put("ship.dat", deck);
    dir.put("p.svg", deck);
    fs::create_symlink("ship.dat", dir / "link.dat");
    fs::create_symlink("p.svg", dir / "plink.svg");
    fs::create_directory(dir / "d");
    fs::create_symlink("../ship.dat", dir / "d" / "ship-v1.dat");  // named as variant 1's deck
    const Outcome o = dir.runProgram(r.program, "", r.arguments);
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    EXPECT_NE(o.err.find("is the deck itself"), std::string::npos) << o.err;
    EXPECT_EQ(dir.get("ship.dat"), deck);
    EXPECT_EQ(dir.get("p.svg"), deck);
  }
}

// The program started in dir, interrupted after a while: its status and the
// names left in dir.
struct Interrupted {
  int status = 0;
  std::vector<std::string> names;
};

Interrupted interrupt(const RunDirectory& dir, const char* program, const std::vector<std::string>& arguments,
                      int signal) {
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(dir.path().c_str()) != 0) _exit(127);
    std::vector<char*> argv{const_cast<char*>(program)};
    for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::signal(SIGINT, SIG_DFL);
    execv(program, argv.data());
    _exit(127);
  }
  // Until the output's temporary file is there: the program is at work.
  for (int k = 0; k < 500; ++k) {
    bool partial = false;
    for (const auto& e : fs::directory_iterator(dir.path()))
      partial = partial || e.path().filename().string().find(".partial-") != std::string::npos;
    if (partial) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(child, signal);
  Interrupted i;
  waitpid(child, &i.status, 0);
  for (const auto& e : fs::directory_iterator(dir.path())) i.names.push_back(e.path().filename().string());
  std::sort(i.names.begin(), i.names.end());
  return i;
}

TEST(Outputs, AnInterruptLeavesNoFileAndEndsByItsSignal) {
  // Long enough to be interrupted at work: many speeds, many variants.
  const std::string deck = fixtures::withCard(fixtures::deckText("container_ship.dat"), 2,
                                              "     1.025" + std::string(30, ' ') + "        5.   24.9998    0.0002");
  struct Case {
    const char* what;
    const char* program;
    std::vector<std::string> arguments;
    int signal;
  };
  std::vector<Case> cases;
#ifdef ZEVIVAD_EXPORT_BINARY
  cases.push_back({"export", ZEVIVAD_EXPORT_BINARY, {"--json", "-o", "out.json", "ship.dat"}, SIGINT});
#endif
#ifdef ZEVIVAD_SWEEP_BINARY
  cases.push_back({"sweep", ZEVIVAD_SWEEP_BINARY,
                   {"--quiet", "--jobs", "2", "--max-speeds", "200000", "-o", "out.csv", "ship.dat", "B=30:34:0.5"},
                   SIGTERM});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunDirectory dir;
    dir.put("ship.dat", deck);
    const Interrupted i = interrupt(dir, c.program, c.arguments, c.signal);
    ASSERT_TRUE(WIFSIGNALED(i.status)) << i.status;
    EXPECT_EQ(WTERMSIG(i.status), c.signal);
    EXPECT_EQ(i.names, std::vector<std::string>{"ship.dat"});
  }
}

}  // namespace
}  // namespace zevivad

namespace zevivad {
namespace {

// A title and a file name with the byte 0xE8 ("c" with caron in ISO-8859-2)
// through every JSON: valid UTF-8, the letter kept; a binary deck likewise
// ends as a deck that cannot be read, never in an abort.
TEST(AnyByte, LatinTwoTitlesAndNamesAreUtf8InEveryJson) {
  const std::string name = "brod\xE8.dat";
  std::string deck = fixtures::deckText("container_ship.dat");
  deck[18] = '\xE8';  // KONTEJNERSKI BROD \xE8...
  std::string binary;
  for (int k = 0; k < 1024; ++k) binary += static_cast<char>(k % 256);
  struct Case {
    const char* program;
    std::vector<std::string> arguments;
  };
  std::vector<Case> cases;
#ifdef ZEVIVAD_CHECK_BINARY
  cases.push_back({ZEVIVAD_CHECK_BINARY, {"--json", name}});
  cases.push_back({ZEVIVAD_CHECK_BINARY, {"--json", "binary.dat"}});
#endif
#ifdef ZEVIVAD_EXPORT_BINARY
  cases.push_back({ZEVIVAD_EXPORT_BINARY, {"--json", name}});
#endif
#ifdef ZEVIVAD_TRACE_BINARY
  cases.push_back({ZEVIVAD_TRACE_BINARY, {"--json", name}});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.arguments.back());
    RunDirectory dir;
    dir.put(name, deck);
    dir.put("binary.dat", binary);
    const Outcome o = dir.runProgram(c.program, "", c.arguments);
    EXPECT_TRUE(o.status == 0 || o.status == 2) << o.status << o.err;
    EXPECT_EQ(o.err.find("terminate"), std::string::npos) << o.err;
    ASSERT_FALSE(o.out.empty());
    // Valid UTF-8 throughout; the deck's name and title with their letter.
    const std::string out = o.out;
    for (std::size_t i = 0; i < out.size();) {
      const unsigned char b = static_cast<unsigned char>(out[i]);
      const std::size_t n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
      ASSERT_GT(n, 0u) << "byte " << int(b) << " at " << i;
      for (std::size_t k = 1; k < n; ++k) ASSERT_EQ(static_cast<unsigned char>(out[i + k]) & 0xC0, 0x80) << i;
      i += n;
    }
    if (c.arguments.back() == name) {
      EXPECT_NE(out.find("brod\xC4\x8D.dat"), std::string::npos);
    }
  }
}

// A write that fails is reported, never success: every program's output
// and --help into /dev/full.
TEST(Writes, AFullDeviceIsAWriteFailure) {
  std::vector<std::pair<const char*, std::vector<std::string>>> cases;
#ifdef ZEVIVAD_CHECK_BINARY
  cases.push_back({ZEVIVAD_CHECK_BINARY, {"ship.dat"}});
  cases.push_back({ZEVIVAD_CHECK_BINARY, {"--help"}});
#endif
#ifdef ZEVIVAD_EXPORT_BINARY
  cases.push_back({ZEVIVAD_EXPORT_BINARY, {"ship.dat"}});
  cases.push_back({ZEVIVAD_EXPORT_BINARY, {"--help"}});
#endif
#ifdef ZEVIVAD_TRACE_BINARY
  cases.push_back({ZEVIVAD_TRACE_BINARY, {"ship.dat"}});
  cases.push_back({ZEVIVAD_TRACE_BINARY, {"--help"}});
#endif
#ifdef ZEVIVAD_SWEEP_BINARY
  cases.push_back({ZEVIVAD_SWEEP_BINARY, {"--quiet", "ship.dat", "B=31,32"}});
  cases.push_back({ZEVIVAD_SWEEP_BINARY, {"--help"}});
#endif
#ifdef ZEVIVAD_PLOT_BINARY
  cases.push_back({ZEVIVAD_PLOT_BINARY, {"--only", "power", "-o", "/dev/full", "ship.dat"}});
  cases.push_back({ZEVIVAD_PLOT_BINARY, {"--help"}});
#endif
  for (const auto& [program, arguments] : cases) {
    SCOPED_TRACE(std::string(program) + " " + arguments.back());
    RunDirectory dir;
    dir.put("ship.dat", fixtures::deckText("container_ship.dat"));
    const pid_t child = fork();
    if (child == 0) {
      if (chdir(dir.path().c_str()) != 0) _exit(127);
      const int full = open("/dev/full", O_WRONLY), devnull = open("/dev/null", O_WRONLY);
      dup2(full, 1);
      dup2(devnull, 2);
      std::vector<char*> argv{const_cast<char*>(program)};
      for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(program, argv.data());
      _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 0);
    EXPECT_NE(WEXITSTATUS(status), 127);
  }
}

#ifdef ZEVIVAD_SWEEP_BINARY
// A reader that closes the sweep's output ends the sweep at once, long
// before the grid could be computed.
TEST(Writes, AClosedPipeEndsTheSweep) {
  RunDirectory dir;
  dir.put("ship.dat", fixtures::deckText("container_ship.dat"));
  const auto start = std::chrono::steady_clock::now();
  // 40,001 variants: tens of seconds of work on two processors.
  const Outcome o = dir.runProgram("/bin/sh", "", {"-c", std::string(ZEVIVAD_SWEEP_BINARY) +
                                                          " --quiet --jobs 2 ship.dat B=30:34:0.0001 | head -c 10 >/dev/null; "
                                                          "exit ${PIPESTATUS:-0}"});
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(seconds, 10.0);
  (void)o;
}

// The variant decks: a planted link is replaced, not followed; a full file
// system is a write failure with its report and status; a directory that
// cannot be written is refused before any work.
TEST(Writes, VariantDecksAreWrittenCheckedAndNeverThroughALink) {
  RunDirectory dir;
  dir.put("ship.dat", fixtures::deckText("container_ship.dat"));
  dir.put("outside.txt", "keep me");
  fs::create_directory(dir / "d");
  fs::create_symlink("../outside.txt", dir / "d" / "ship-v1.dat");
  const Outcome o = dir.runProgram(ZEVIVAD_SWEEP_BINARY, "", {"--quiet", "--decks", "d", "ship.dat", "B=31,32"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(dir.get("outside.txt"), "keep me");
  EXPECT_FALSE(fs::is_symlink(dir / "d" / "ship-v1.dat"));
  EXPECT_NE(dir.get("d/ship-v1.dat").find("      31."), std::string::npos);

  // A small file system of its own, where the test may mount one.
  const fs::path small = dir / "small";
  fs::create_directory(small);
  if (::system(("mount -t tmpfs -o size=64k tmpfs " + small.string() + " 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "no tmpfs can be mounted here";
  const Outcome full = dir.runProgram(ZEVIVAD_SWEEP_BINARY, "", {"--quiet", "--decks", "small", "-o", "out.csv",
                                                                 "ship.dat", "B=30:34:0.01"});
  (void)!::system(("umount " + small.string()).c_str());
  EXPECT_EQ(full.status, 1) << full.err;
  EXPECT_NE(full.err.find("run-time error F6503: WRITE(small/ship-v"), std::string::npos) << full.err;
  EXPECT_FALSE(dir.has("out.csv"));
}
#endif

#ifdef ZEVIVAD_PLOT_BINARY
// A figure written to a named pipe reaches its reader once, whole.
TEST(Writes, AFigureToAPipeIsWrittenOnce) {
  RunDirectory dir;
  dir.put("ship.dat", fixtures::deckText("container_ship.dat"));
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  const Outcome o = dir.runProgram("/bin/sh", "", {"-c", "cat fifo > got.svg & " + std::string(ZEVIVAD_PLOT_BINARY) +
                                                          " --only power --format svg -o fifo ship.dat; wait"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_NE(dir.get("got.svg").find("</svg>"), std::string::npos);
}
#endif

}  // namespace
}  // namespace zevivad

namespace zevivad {
namespace {

// Under a file-size limit a write fails as a full disk does: F6503 WRITE
// and exit 1, never SIGXFSZ, and no temporary file left behind. A figure
// cut at the limit is a failed write too, not a picture put in place.
TEST(Outputs, FileSizeLimitIsAWriteFailure) {
  struct Limited {
    const char* what;
    std::string program;
    std::string input;
    std::vector<std::string> arguments;
    const char* written;
  };
  std::vector<Limited> cases = {{"zevivad", ZEVIVAD_BINARY, "ship.dat\n", {}, "ZEVIVAD.TMP"}};
#ifdef ZEVIVAD_EXPORT_BINARY
  cases.push_back({"export", ZEVIVAD_EXPORT_BINARY, "", {"-o", "out.csv", "ship.dat"}, "out.csv"});
#endif
#ifdef ZEVIVAD_PLOT_BINARY
  cases.push_back(
      {"plot", ZEVIVAD_PLOT_BINARY, "", {"--format", "png", "--only", "power", "ship.dat"}, "ship-power.png"});
#endif
  for (const Limited& c : cases) {
    SCOPED_TRACE(c.what);
    RunDirectory dir;
    dir.put("ship.dat", fixtures::deckText("container_ship.dat"));
    std::string command = "ulimit -f 4 && exec \"$0\"";
    for (std::size_t i = 0; i < c.arguments.size(); ++i) command += " \"$" + std::to_string(i + 1) + "\"";
    std::vector<std::string> arguments = {"-c", command, c.program};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const Outcome o = dir.runProgram("/bin/sh", c.input, arguments);
    EXPECT_EQ(o.status, 1) << o.err;
    EXPECT_NE(o.err.find(std::string("F6503: WRITE(") + c.written + ")"), std::string::npos) << o.err;
    for (const auto& entry : fs::directory_iterator(dir / "."))
      EXPECT_EQ(entry.path().filename().string().find(".partial-"), std::string::npos) << entry.path();
  }
}

}  // namespace
}  // namespace zevivad
