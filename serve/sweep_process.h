#pragma once
// A study run by zevivad-sweep in a process of its own, the deck handed to
// it as an unnamed file in memory (nothing stored on disk), its table read
// from a pipe as it is written.

#include <optional>
#include <string>
#include <vector>

namespace zevivad {

class SweepProcess {
 public:
  // zevivad-sweep --quiet ARGUMENTS... DECK PARAMS..., arguments passed as
  // they are (no shell), given the seconds it may run. Nothing, and *error,
  // when it cannot be started.
  static std::optional<SweepProcess> start(const std::string& program, const std::string& deck,
                                           const std::vector<std::string>& options,
                                           const std::vector<std::string>& params, int seconds, std::string* error);

  // Every sweep running is ended (SIGTERM; it ends its workers): the
  // server stops. Async-signal-safe.
  static void endAll();
  SweepProcess(SweepProcess&& other) noexcept;
  SweepProcess& operator=(SweepProcess&&) = delete;
  ~SweepProcess();  // a sweep not yet ended is killed

  // Up to n bytes of the table: the count, 0 at its end, -1 on an error or
  // when its time is up (the sweep is then ended).
  long read(char* buffer, std::size_t n);
  // After the end of the table: the exit status and the error output.
  int finish(std::string* errors);

 private:
  SweepProcess() = default;
  int pid_ = -1;
  long long deadline_ = 0;  // steady-clock milliseconds
  int table_ = -1;
  int errors_ = -1;  // an unnamed file, so that the sweep never waits on it
};

}  // namespace zevivad
