// What every companion does with its outputs: none is ever written over the
// deck, named directly or through a symbolic link, and an interrupted
// program leaves no file behind and ends by its signal.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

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
