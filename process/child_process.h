#pragma once
// Starting and ending the processes of the runners: the workers of the
// server, of the Python module and of a sweep, the sweep a server starts,
// the check's probe of a deck. Every program is started here with its
// signals at their defaults and none blocked, whatever the starting process
// set (an interpreter's handlers, a server's ignored SIGPIPE), and every
// child is waited for here.
//
//   const PipedProcess w = startPiped("/usr/bin/zevivad-worker", argv);
//   ... requests to w.toChild, answers from w.fromChild ...
//   endChild(w.pid, /*kill=*/true);  -> 128 + 9

namespace zevivad {

// What a started program finds at its descriptors 0 to 3: one of ours,
// dup'ed there, or (-1) for 0 /dev/null, for 1 and 2 this process's own,
// for 3 nothing. Every other descriptor of ours is close-on-exec already.
struct ChildFiles {
  int input = -1;
  int output = -1;
  int errors = -1;
  int fourth = -1;
};

// The program (a path, not searched) with argv, which ends with a null
// pointer; its pid, or -1 when it cannot start.
int startProgram(const char* program, char* const argv[], const ChildFiles& files);

// A program with its standard input and output on pipes of ours.
struct PipedProcess {
  int pid = -1;
  int toChild = -1;    // its standard input
  int fromChild = -1;  // its standard output
};
// Nothing (pid -1) when it cannot start.
PipedProcess startPiped(const char* program, char* const argv[]);

// A program left to run on its own (a desktop's browser opener), searched
// on the PATH: its process is a grandchild, so nothing is left unwaited.
void startDetached(const char* program, char* const argv[]);

// A copy of this process that goes on from here with everything it has
// (a sweep's worker, the check's probe): 0 in the copy, its pid in this
// process, -1 when none can be made. The copy ends with _exit.
int forkChild();

// Waits for the child (again after an interruption): its exit status, or
// 128 + the signal that ended it (*signal then that signal, else 0); -1
// for no such child.
int waitForChild(int pid, int* signal = nullptr);

// Ends the child (SIGKILL, or SIGTERM for a program that ends its own
// children; none when kill is false: it ends when its pipes close) and
// waits for it: as waitForChild.
int endChild(int pid, bool kill, bool politely = false, int* signal = nullptr);

}  // namespace zevivad
