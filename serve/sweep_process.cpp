#include "serve/sweep_process.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <poll.h>
#include <signal.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>

#include "files/system_platform.h"
#include "process/child_process.h"

namespace zevivad {

namespace {

// The sweeps running, for endAll: a fixed table, as a signal handler reads
// it.
std::array<std::atomic<int>, 256> running{};

void enlist(int pid) {
  for (auto& slot : running) {
    // Set anew for each slot, as a failed exchange overwrites it with the pid found there.
    int free = 0;
    if (slot.compare_exchange_strong(free, pid)) return;
  }
}

void strike(int pid) {
  for (auto& slot : running) {
    int mine = pid;
    if (slot.compare_exchange_strong(mine, 0)) return;
  }
}

// The steady clock, so that setting the system's time does not move a deadline.
long long nowMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

void SweepProcess::endAll() {
  for (auto& slot : running) {
    const int pid = slot.load();
    // An empty slot must be skipped: kill with pid 0 would signal the server's own process group.
    if (pid > 0) ::kill(pid, SIGTERM);
  }
}

std::optional<SweepProcess> SweepProcess::start(const std::string& program, const std::string& deck,
                                                const std::vector<std::string>& options,
                                                const std::vector<std::string>& params, int seconds,
                                                std::string* error) {
  const int deckFd = ::memfd_create("deck", MFD_CLOEXEC);
  if (deckFd < 0 || !writeAllBytes(deckFd, deck.data(), deck.size())) {
    if (deckFd >= 0) ::close(deckFd);
    *error = "the deck cannot be handed to the sweep";
    return std::nullopt;
  }
  ::lseek(deckFd, 0, SEEK_SET);
  const int errorsFd = ::memfd_create("errors", MFD_CLOEXEC);
  int table[2];
  if (errorsFd < 0 || ::pipe2(table, O_CLOEXEC) != 0) {
    ::close(deckFd);
    if (errorsFd >= 0) ::close(errorsFd);
    *error = "the sweep cannot be started";
    return std::nullopt;
  }
  std::vector<std::string> words = {"zevivad-sweep", "--quiet"};
  words.insert(words.end(), options.begin(), options.end());
  words.push_back("/dev/fd/3");  // the deck
  words.insert(words.end(), params.begin(), params.end());
  std::vector<char*> argv;
  // The pointers lead into words, which must not change from here until the program is started.
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  ChildFiles files;
  files.output = table[1];
  files.errors = errorsFd;
  files.fourth = deckFd;
  // The parent's copy of the pipe's write end is closed right after this; while it stayed open,
  // read would never see the end of the table.
  const int pid = startProgram(program.c_str(), argv.data(), files);
  ::close(deckFd);
  ::close(table[1]);
  if (pid < 0) {
    ::close(table[0]);
    ::close(errorsFd);
    *error = "zevivad-sweep cannot be started (" + program + ")";
    return std::nullopt;
  }
  SweepProcess process;
  process.pid_ = pid;
  process.deadline_ = nowMilliseconds() + 1000LL * seconds;
  enlist(pid);
  process.table_ = table[0];
  process.errors_ = errorsFd;
  return process;
}

SweepProcess::SweepProcess(SweepProcess&& other) noexcept
    : pid_(other.pid_), deadline_(other.deadline_), table_(other.table_), errors_(other.errors_) {
  // The source's destructor still runs, and with -1 in each it closes and kills nothing.
  other.pid_ = other.table_ = other.errors_ = -1;
}

SweepProcess::~SweepProcess() {
  // Closed before the child is ended, so that a sweep blocked on a full pipe is not left waiting
  // for a reader.
  if (table_ >= 0) ::close(table_);
  if (errors_ >= 0) ::close(errors_);
  if (pid_ > 0) {
    // Killed as a whole: the sweep and its workers, which end when their
    // parent's pipes close.
    (void)endChild(pid_, true, /*politely=*/true);
    strike(pid_);
  }
}

long SweepProcess::read(char* buffer, std::size_t n) {
  for (;;) {
    const long long left = deadline_ - nowMilliseconds();
    if (left <= 0) {
      ::kill(pid_, SIGTERM);
      return -1;
    }
    pollfd p{table_, POLLIN, 0};
    // Waits a second at most, then looks at the deadline again: with 250 ms left it waits 250,
    // with 600000 it waits 1000. A timeout and an interrupted call both go round the loop.
    const int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 1000)));
    if (ready < 0 && errno != EINTR) return -1;
    if (ready <= 0) continue;
    const ssize_t got = ::read(table_, buffer, n);
    if (got < 0 && errno == EINTR) continue;
    return static_cast<long>(got);
  }
}

int SweepProcess::finish(std::string* errors) {
  const int status = waitForChild(pid_);
  strike(pid_);
  pid_ = -1;
  errors->clear();
  ::lseek(errors_, 0, SEEK_SET);
  char buffer[4096];
  // Keeps about the first 64 KiB: sixteen full buffers of 4096 bytes make 65536 and end the loop.
  for (ssize_t n; (n = ::read(errors_, buffer, sizeof buffer)) > 0 && errors->size() < 65536;)
    errors->append(buffer, static_cast<std::size_t>(n));
  return status;
}

}  // namespace zevivad
