// The tables of a long range read their rows back from the scratch file and
// end where it lets them: a record in another layout is still read, a
// damaged record, a scratch file that ends early or cannot be read, and a
// report that cannot be written end the report with their failure.

#include "report/report_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "calculation/calculation.h"
#include "deck/deck_loading.h"
#include "files/memory_platform.h"
#include "tests/fixtures/text.h"

namespace zevivad {
namespace {

const std::filesystem::path kData = ZEVIVAD_E2E_DATA;

constexpr int kSpeeds = 1100;

InputDeck exampleDeck() {
  MemoryFileSystem files("deck.dat", fixtures::readFile(kData / "decks" / "container_ship.dat"));
  return std::get<InputDeck>(loadDeck(files, "deck.dat"));
}

// kSpeeds records, every field different.
SpeedResult speed(int k) {
  SpeedResult r;
  int f = 0;
  for (double* field : fieldsInOrder(r)) {
    *field = (k + 1) * (f % 3 == 0 ? 0.0123 : 1.37) + f / 7.0;
    ++f;
  }
  r.CPT = k % 5 == 0 ? 0.0 : -1e-5 * k;
  r.PD = 1e7 + k;  // in the exponent form
  return r;
}

struct Written {
  std::string report;
  std::optional<FailureCode> failure;
};

// The report of a run of kSpeeds speeds whose files were changed by
// `change` once the speeds were stored.
Written writeReport(const std::function<void(MemoryFileSystem&)>& change) {
  Calculation calculation(exampleDeck());
  EXPECT_FALSE(calculation.prepare());
  MemoryFileSystem files;
  auto scratch = SpeedResultFile::open(files);
  auto report = ReportWriter::open(files);
  EXPECT_TRUE(scratch.ok() && report.ok());
  scratch.value()->startSpeedRange();
  for (int k = 0; k < kSpeeds; ++k) EXPECT_FALSE(scratch.value()->append(speed(k)));
  EXPECT_FALSE(scratch.value()->finishSpeedRange());
  change(files);
  Written w;
  if (MaybeFailure s =
          report.value()->writeReport(calculation.deck(), calculation.hull(), calculation.fits(), *scratch.value()))
    w.failure = s->code;
  (void)report.value()->close();
  w.report = files.files[kReportFileName].content;
  return w;
}

TEST(ReportTables, EndWhereTheScratchFileEnds) {
  const std::size_t record = 693;  // nine lines of 77 characters
  auto field = [&](std::size_t k, std::size_t line, std::size_t column) {
    return k * record + line * 77 + 1 + column * 25;
  };
  auto scratchOf = [](MemoryFileSystem& f) -> std::string& { return f.files[kScratchFileName].content; };
  const struct {
    const char* what;
    std::function<void(MemoryFileSystem&)> change;
    std::optional<FailureCode> failure;
  } cases[] = {
      {"intact", [](MemoryFileSystem&) {}, std::nullopt},
      // Record 700 begins with a number in another form, still read.
      {"another layout",
       [&](MemoryFileSystem& f) { scratchOf(f).replace(field(700, 0, 0), 24, std::string(20, ' ') + "0.25"); },
       std::nullopt},
      // Record 800's wake fraction cannot be read.
      {"damaged", [&](MemoryFileSystem& f) { scratchOf(f)[field(800, 3, 1) + 20] = 'x'; }, FailureCode::F6103},
      {"ends early", [&](MemoryFileSystem& f) { scratchOf(f).resize(900 * record + 400); }, FailureCode::F6501},
      {"unreadable", [](MemoryFileSystem& f) { f.files[kScratchFileName].failReads = true; }, FailureCode::F6502},
      {"report disk full", [](MemoryFileSystem& f) { f.files[kReportFileName].spaceLeft = 150000; },
       FailureCode::F6503},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Written w = writeReport(c.change);
    EXPECT_EQ(w.failure, c.failure);
    // A report that goes through holds the three tables' rows.
    if (!c.failure) {
      EXPECT_GT(std::count(w.report.begin(), w.report.end(), '\n'), 3 * kSpeeds);
    }
  }
}

}  // namespace
}  // namespace zevivad
