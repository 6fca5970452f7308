// The one way the runners start and wait for processes.

#include "process/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "files/system_platform.h"

namespace zevivad {
namespace {

// read gives 0 only once every write end is closed, so the caller must first close its own copy or
// this blocks for good. An error ends the loop as well, with the text read so far.
std::string readToEnd(int fd) {
  std::string text;
  char buffer[256];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  return text;
}

// A server ignores SIGPIPE and an interpreter blocks signals of its own;
// the program started must find them at their defaults, or a worker that
// writes to a reader gone would never end.
TEST(ChildProcess, ProgramStartsWithItsSignalsAtTheirDefaults) {
  struct sigaction ignore {
  }, before{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &before);
  sigset_t blocked, old;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGTERM);
  sigprocmask(SIG_BLOCK, &blocked, &old);
  // $$ is the shell's own process number. Were SIGPIPE still ignored, the kill would do nothing
  // and the shell would go on to exit 3; at its default it ends the shell, and 128 + 13 = 141 is
  // returned.
  char* argv[] = {const_cast<char*>("sh"), const_cast<char*>("-c"), const_cast<char*>("kill -PIPE $$; exit 3"),
                  nullptr};
  int signal = 0;
  EXPECT_EQ(waitForChild(startProgram("/bin/sh", argv, ChildFiles{}), &signal), 128 + SIGPIPE);
  EXPECT_EQ(signal, SIGPIPE);
  // A blocked SIGTERM would stay pending and let the shell reach exit 3; unblocked, it gives 128 +
  // 15 = 143.
  char* term[] = {const_cast<char*>("sh"), const_cast<char*>("-c"), const_cast<char*>("kill -TERM $$; exit 3"),
                  nullptr};
  EXPECT_EQ(waitForChild(startProgram("/bin/sh", term, ChildFiles{})), 128 + SIGTERM);
  // The mask and the handler belong to the whole test process, so they are put back for the tests
  // that follow.
  sigprocmask(SIG_SETMASK, &old, nullptr);
  sigaction(SIGPIPE, &before, nullptr);
}

TEST(ChildProcess, PipedProgramAnswersAndItsExitStatusIsKept) {
  char* argv[] = {const_cast<char*>("sh"), const_cast<char*>("-c"), const_cast<char*>("read a; echo \"<$a>\"; exit 7"),
                  nullptr};
  const PipedProcess child = startPiped("/bin/sh", argv);
  ASSERT_GT(child.pid, 0);
  // The line end is needed: it completes the shell's read.
  ASSERT_TRUE(writeAllBytes(child.toChild, "deck\n", 5));
  ::close(child.toChild);
  EXPECT_EQ(readToEnd(child.fromChild), "<deck>\n");
  ::close(child.fromChild);
  // Starts at -1 so that the 0 expected below must have been written by the call.
  int signal = -1;
  EXPECT_EQ(waitForChild(child.pid, &signal), 7);
  EXPECT_EQ(signal, 0);
}

// O_CLOEXEC keeps the child from inheriting stray copies of these descriptors. The second cat
// reads standard input, which must be at its end at once; otherwise the test would hang.
TEST(ChildProcess, FourthDescriptorIsHandedOnAndTheInputIsEmpty) {
  int pipeFds[2], deck[2];
  ASSERT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
  ASSERT_EQ(::pipe2(deck, O_CLOEXEC), 0);
  // Two bytes fit into the pipe's buffer, so the write returns although no reader exists yet.
  ASSERT_TRUE(writeAllBytes(deck[1], "K1", 2));
  ::close(deck[1]);
  ChildFiles files;
  files.output = pipeFds[1];
  files.fourth = deck[0];
  char* argv[] = {const_cast<char*>("sh"), const_cast<char*>("-c"), const_cast<char*>("cat /dev/fd/3; cat"), nullptr};
  const int pid = startProgram("/bin/sh", argv, files);
  ::close(pipeFds[1]);
  ::close(deck[0]);
  EXPECT_EQ(readToEnd(pipeFds[0]), "K1");
  ::close(pipeFds[0]);
  EXPECT_EQ(waitForChild(pid), 0);
}

TEST(ChildProcess, MissingProgramAndAKilledChild) {
  char* argv[] = {const_cast<char*>("none"), nullptr};
  EXPECT_EQ(startProgram("/nonexistent/zevivad-worker", argv, ChildFiles{}), -1);
  EXPECT_EQ(startPiped("/nonexistent/zevivad-worker", argv).pid, -1);
  // A failed start gives -1, which may be passed on to the wait and comes back as -1.
  EXPECT_EQ(waitForChild(-1), -1);
  char* sleeper[] = {const_cast<char*>("sleep"), const_cast<char*>("30"), nullptr};
  int signal = 0;
  // The sleeper is ended by SIGKILL, 128 + 9 = 137, long before its 30 seconds are over.
  EXPECT_EQ(endChild(startProgram("/bin/sleep", sleeper, ChildFiles{}), true, false, &signal), 128 + SIGKILL);
  EXPECT_EQ(signal, SIGKILL);
}

}  // namespace
}  // namespace zevivad
