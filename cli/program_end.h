#pragma once
// How a companion program ends when its deck would end the program's run:
// with the failure report zevivad would print on the standard error output
// and zevivad's exit status, or, for a deck the program refuses with a
// console message, that message on the standard error output and status 2.
// Standard output is written out first and partial output files removed.

#include <string>

#include "files/failure.h"

namespace zevivad {

// Faults of the arithmetic and the mathematical functions end the process
// this way; call once, before anything is computed.
void installCompanionFaultHandling();

[[noreturn]] void endWithFailure(const Failure& failure);

// A bad-deck message, line-control blank first as the console texts are.
[[noreturn]] void endWithDeckMessage(const char* consoleText);

// A failure report as one line: its line ends as blanks, trimmed.
//   "\r\nrun-time error F6416: OPEN(a.dat)\r\n- file not found\r\n"
//     -> "run-time error F6416: OPEN(a.dat) - file not found"
std::string reportOnOneLine(const std::string& report);

// A usage mistake: "program: message" and the hint, status 2.
[[noreturn]] void endWithUsageError(const char* program, const std::string& message);

// The program's main body: an exception of a library that escapes it ends
// the program with one line, "program: what", temporary files removed, and
// status 1, never with an abort.
int runGuarded(const char* program, int (*body)(int argc, char** argv), int argc, char** argv);

// SIGINT, SIGTERM and SIGHUP remove the temporary files of the outputs
// (output.h), leave every target as it was and end the process by that
// signal, as an interrupted program ends. Call once, at the start.
void installInterruptHandling();

// Also called from the interrupt handler, before the files are removed (the
// sweep stops its workers); it may use only async-signal-safe calls.
void setInterruptHook(void (*hook)());

// A child process of a companion (a sweep worker) takes the signals back
// to their default: an interrupt ends it and leaves its parent's files.
void resetInterruptHandlingInChild();

}  // namespace zevivad
