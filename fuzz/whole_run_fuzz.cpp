// Fuzzing harness: one whole run of the program on a deck made of the input
// bytes, on an in-memory machine. The console answers the prompt with the
// deck's name; "ZEVIVAD.TMP" and "ZEVIVAD.PRT" hold at most kFileCapacity
// bytes each, beyond which a write fails as on a full disk (so a speed range
// of a billion speeds ends quickly, with F6503).
//
// Every run must end in one of the documented ways: status 0 with the closing
// line, status 1 with a failure report, or an arithmetic fault (status 129,
// 131 or 132 in the real program) or a function fault (status 1). A fault
// does not return to the run: as the real program ends the process, the
// harness jumps back out of it, and then frees what the abandoned run had
// allocated, so memory stays flat over millions of decks. Anything else (a
// crash, a sanitizer report, a run that keeps memory or opens another file,
// a report that is not one of the documented ones) stops the fuzzer.

#include <fenv.h>
#include <setjmp.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "numeric/floating_point.h"
#include "files/buffered_file.h"
#include "files/failure.h"
#include "files/memory_platform.h"
#include "run/run_sequence.h"

namespace {

// ---------------------------------------------------------------------------
// Allocations made while a run is on, so an abandoned run can be freed. An
// open-addressing table of pointers with linear probing and backward-shift
// deletion, in static storage (it must not allocate itself).
constexpr std::size_t kTableSize = 1 << 16;
void* liveTable[kTableSize];
std::size_t liveCount = 0;
bool tracking = false;

std::size_t slotOf(void* p) {
  auto h = reinterpret_cast<std::uintptr_t>(p);
  h ^= h >> 17;
  h *= 0x9E3779B97F4A7C15ull;
  return static_cast<std::size_t>(h >> 48) & (kTableSize - 1);
}

void remember(void* p) {
  if (liveCount + 1 >= kTableSize / 2) {
    std::fputs("whole_run_fuzz: a run holds more than 32768 allocations at once\n", stderr);
    std::abort();
  }
  std::size_t i = slotOf(p);
  while (liveTable[i] != nullptr) i = (i + 1) & (kTableSize - 1);
  liveTable[i] = p;
  ++liveCount;
}

void forget(void* p) {
  std::size_t i = slotOf(p);
  while (liveTable[i] != p) {
    if (liveTable[i] == nullptr) return;  // allocated before the run
    i = (i + 1) & (kTableSize - 1);
  }
  liveTable[i] = nullptr;
  --liveCount;
  // Backward shift: move up the entries of the cluster that belong earlier.
  std::size_t hole = i;
  for (std::size_t j = (i + 1) & (kTableSize - 1); liveTable[j] != nullptr; j = (j + 1) & (kTableSize - 1)) {
    std::size_t home = slotOf(liveTable[j]);
    bool movable = hole <= j ? (home <= hole || home > j) : (home <= hole && home > j);
    if (movable) {
      liveTable[hole] = liveTable[j];
      liveTable[j] = nullptr;
      hole = j;
    }
  }
}

void freeEverythingRemembered() {
  for (auto& p : liveTable) {
    if (p != nullptr) {
      std::free(p);
      p = nullptr;
    }
  }
  liveCount = 0;
}

void* allocate(std::size_t n) {
  void* p = std::malloc(n == 0 ? 1 : n);
  if (p == nullptr) throw std::bad_alloc();
  if (tracking) remember(p);
  return p;
}

void release(void* p) {
  if (p == nullptr) return;
  if (tracking) forget(p);
  std::free(p);
}

// ---------------------------------------------------------------------------
// The machine of one run.
constexpr std::size_t kFileCapacity = 1 << 18;
constexpr std::size_t kConsoleCapacity = 1 << 16;
constexpr const char* kDeckName = "FUZZ.DAT";

// Console and error output into fixed storage; beyond it the text is
// dropped, which a console allows.
class FixedSink : public zevivad::ByteSink {
 public:
  bool write(const char* data, std::size_t n) override {
    std::size_t room = kConsoleCapacity - length;
    std::size_t count = n < room ? n : room;
    std::memcpy(text + length, data, count);
    length += count;
    return true;
  }
  std::string_view view() const { return {text, length}; }
  char text[kConsoleCapacity];
  std::size_t length = 0;
};

FixedSink standardOut;
FixedSink errorOut;
sigjmp_buf faultExit;
char faultReport[256];
std::size_t faultReportLength = 0;
int faultStatus = 0;

void onMathFault(zevivad::MathFault fault, const char* function) {
  zevivad::Failure failure = zevivad::Failure::math(fault, function);
  faultReportLength = zevivad::formatFailureReport(failure, faultReport, sizeof faultReport);
  faultStatus = zevivad::exitStatusOf(failure.code);
  zevivad::BufferedFile::flushAllForTermination();
  siglongjmp(faultExit, 1);
}

[[noreturn]] void fail(const char* what, std::string_view detail) {
  std::fprintf(stderr, "whole_run_fuzz: %s\n%.*s\n", what, static_cast<int>(detail.size()), detail.data());
  std::abort();
}

void checkEnd(int status) {
  constexpr std::string_view kClosingLine = "Stop - Program terminated.\r\n";
  constexpr std::string_view kReportStart = "\r\nrun-time error ";
  std::string_view out = standardOut.view();
  std::string_view err = errorOut.view();
  if (status == 0) {
    if (out.size() < kClosingLine.size() || out.substr(out.size() - kClosingLine.size()) != kClosingLine)
      fail("status 0 without the closing line", out);
    if (!err.empty()) fail("status 0 with a failure report", err);
  } else if (status == 1) {
    if (err.size() <= kReportStart.size() || err.substr(0, kReportStart.size()) != kReportStart ||
        err[kReportStart.size()] != 'F')
      fail("status 1 without an F failure report", err);
    if (out.find(kClosingLine) != std::string_view::npos) fail("a failure after the closing line", out);
  } else {
    fail("an exit status the program does not give", err);
  }
}

void checkFault() {
  std::string_view report(faultReport, faultReportLength);
  constexpr std::string_view kReportStart = "\r\nrun-time error M";
  if (report.substr(0, kReportStart.size()) != kReportStart) fail("a fault without its M report", report);
  // Arithmetic faults (M61xx) end with 129, 131 or 132, function faults
  // (M62xx) with 1.
  const bool arithmetic = report.substr(kReportStart.size(), 2) == "61";
  const bool statusFits = arithmetic ? faultStatus == 129 || faultStatus == 131 || faultStatus == 132 : faultStatus == 1;
  if (!statusFits) fail("a fault with an exit status the program does not give", report);
}

}  // namespace

void* operator new(std::size_t n) { return allocate(n); }
void* operator new[](std::size_t n) { return allocate(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return allocate(n);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Everything the run writes into lives outside it and is sized up front,
  // so the run itself allocates only what it owns.
  static zevivad::MemoryFileSystem* files = new zevivad::MemoryFileSystem;
  files->files.clear();
  zevivad::MemoryFile& deck = files->files[kDeckName];
  deck.content.assign(reinterpret_cast<const char*>(data), size);
  for (const char* name : {"ZEVIVAD.TMP", "ZEVIVAD.PRT"}) {
    zevivad::MemoryFile& file = files->files[name];
    file.content.reserve(kFileCapacity);
    file.spaceLeft = static_cast<long>(kFileCapacity);
  }
  zevivad::StringSource console(std::string(kDeckName) + "\r\n");
  standardOut.length = 0;
  errorOut.length = 0;
  zevivad::Platform platform{console, standardOut, errorOut, *files, {}};

  // The run may open the deck and its two files, nothing else.
  auto checkNoOtherFile = [] {
    if (files->files.size() != 3) fail("a run that opened a file other than its three", {});
  };

  zevivad::setMathFaultHandler(onMathFault);
  tracking = true;
  if (sigsetjmp(faultExit, 1) == 0) {
    zevivad::enableFloatingPointTraps();
    int status = zevivad::runProgram(platform);
    fedisableexcept(FE_ALL_EXCEPT);
    tracking = false;
    if (liveCount != 0) fail("a run that ended normally kept memory", {});
    checkNoOtherFile();
    checkEnd(status);
  } else {
    // The kernel hands the signal handler a fresh floating-point state, and
    // the jump leaves it in place: mask the traps again for the fuzzer.
    fedisableexcept(FE_ALL_EXCEPT);
    tracking = false;
    zevivad::BufferedFile::forgetAllAfterTermination();
    checkNoOtherFile();  // before the run's map nodes would be freed
    freeEverythingRemembered();
    checkFault();
  }
  feclearexcept(FE_ALL_EXCEPT);
  return 0;
}

// Deck-aware mutation: half of the mutations put a number of any magnitude
// into one field of a card, in the card's own columns, so the search reaches
// the formulas with odd but readable values instead of stopping at a field
// that does not convert. The other half are libFuzzer's byte mutations.
extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

namespace {

std::string numberText(std::uint64_t r, std::size_t width) {
  static const char* const kMantissas[] = {"0", "1", "1.", ".5", "2.9", "0.001", "9.999", "13", "1.5", "0.85", "205."};
  const char* mantissa = kMantissas[r % (sizeof kMantissas / sizeof *kMantissas)];
  r /= 16;
  std::string text = (r & 1) ? "-" : "";
  r >>= 1;
  text += mantissa;
  if (r & 1) {
    r >>= 1;
    static const int kExponents[] = {-320, -300, -30, -8, -3, 3, 8, 30, 300, 308, 309};
    text += "E" + std::to_string(kExponents[r % (sizeof kExponents / sizeof *kExponents)]);
  }
  if (text.size() > width) text = text.substr(text.size() - width);
  return std::string(width - text.size(), ' ') + text;
}

}  // namespace

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t maxSize,
                                               unsigned int seed) {
  std::uint64_t r = seed * 0x9E3779B97F4A7C15ull + 1;
  if ((r >> 60) & 1) return LLVMFuzzerMutate(data, size, maxSize);
  std::string deck(reinterpret_cast<const char*>(data), size);
  // The start of card k (0 to 8).
  std::vector<std::size_t> starts{0};
  for (std::size_t i = 0; i < deck.size() && starts.size() < 9; ++i) {
    if (deck[i] == '\n') starts.push_back(i + 1);
  }
  const std::size_t card = (r >> 8) % starts.size();
  // Cards K2 to K6 hold 10-column fields (K6 two of 5 first), K7 to K9
  // 6-column fields ending in column 6i + 2, K1 its degree in 61-70.
  std::size_t column = 0, width = 10;
  const std::size_t field = (r >> 16) % 13;
  if (card == 0) {
    column = 60;
  } else if (card <= 5) {
    column = 10 * (field % 8);
  } else {
    column = field == 0 ? 0 : 6 * field + 2;
    width = field == 0 ? (card == 6 ? 2 : 8) : 6;
  }
  std::size_t begin = starts[card] + column;
  std::size_t lineEnd = deck.find('\n', starts[card]);
  if (lineEnd == std::string::npos) lineEnd = deck.size();
  if (lineEnd > starts[card] && deck[lineEnd - 1] == '\r') --lineEnd;
  if (begin + width > lineEnd) deck.insert(lineEnd, begin + width - lineEnd, ' ');
  deck.replace(begin, width, numberText(r >> 24, width));
  if (deck.size() > maxSize) return LLVMFuzzerMutate(data, size, maxSize);
  std::memcpy(data, deck.data(), deck.size());
  return deck.size();
}
