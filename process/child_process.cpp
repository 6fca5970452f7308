/*
 * Starts child processes by posix_spawn or fork and collects their ends with waitpid. Plain and
 * piped starts both go through startProgram, which builds the child's descriptors and signal
 * state, while a detached start forks twice. A pid of -1 stands for a failed start and can be
 * handed on to waitForChild or endChild, which answer -1 without a system call.
 */
#include "process/child_process.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace zevivad {
int startProgram(const char* program, char* const argv[], const ChildFiles& files) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (files.input >= 0) posix_spawn_file_actions_adddup2(&actions, files.input, 0);
  else posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (files.output >= 0) posix_spawn_file_actions_adddup2(&actions, files.output, 1);
  if (files.errors >= 0) posix_spawn_file_actions_adddup2(&actions, files.errors, 2);
  if (files.fourth >= 0) posix_spawn_file_actions_adddup2(&actions, files.fourth, 3);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  // Ignored signals and the blocked mask would otherwise survive exec; the flags below make both
  // sets take effect.
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  pid_t pid = -1;
  const int error = posix_spawn(&pid, program, &actions, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return error == 0 ? pid : -1;
}

PipedProcess startPiped(const char* program, char* const argv[]) {
  int in[2], out[2];
  PipedProcess child;
  // Close-on-exec leaves the child just the copies dup'ed to 0 and 1. Were it to inherit in[1] as
  // well, it would never read end of file after the parent closes toChild.
  if (::pipe2(in, O_CLOEXEC) != 0) return child;
  if (::pipe2(out, O_CLOEXEC) != 0) {
    ::close(in[0]);
    ::close(in[1]);
    return child;
  }
  ChildFiles files;
  files.input = in[0];
  files.output = out[1];
  const int pid = startProgram(program, argv, files);
  ::close(in[0]);
  ::close(out[1]);
  if (pid < 0) {
    ::close(in[1]);
    ::close(out[0]);
    return child;
  }
  child.pid = pid;
  child.toChild = in[1];
  child.fromChild = out[0];
  return child;
}

void startDetached(const char* program, char* const argv[]) {
  const int between = forkChild();
  if (between == 0) {
    // The program's parent ends at once, so init takes the program.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int s = 1; s < NSIG; ++s) signal(s, SIG_DFL);
    if (forkChild() == 0) {
      ::execvp(program, argv);
      _exit(127);
    }
    _exit(0);
  }
  // Reaps the middle process, which exits right after its own fork, so the wait is brief.
  if (between > 0) (void)waitForChild(between);
}

int forkChild() { return static_cast<int>(::fork()); }

int waitForChild(int pid, int* signal) {
  if (signal) *signal = 0;
  // waitpid would take 0 or a negative pid as a group of children or any child, so such values
  // stop here.
  if (pid <= 0) return -1;
  int raw = 0;
  while (::waitpid(pid, &raw, 0) < 0)
    if (errno != EINTR) return -1;
  if (WIFEXITED(raw)) return WEXITSTATUS(raw);
  if (signal) *signal = WTERMSIG(raw);
  return 128 + WTERMSIG(raw);
}

int endChild(int pid, bool kill, bool politely, int* signal) {
  if (pid <= 0) return -1;
  if (kill) ::kill(pid, politely ? SIGTERM : SIGKILL);
  return waitForChild(pid, signal);
}

}  // namespace zevivad
