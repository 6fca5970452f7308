// Speeds evaluated ahead on worker threads are handed over as the plain
// loop hands them over: the same texts in the same order, and the end at
// the first failure of taking one.

#include "calculation/speeds_ahead.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "deck/deck_loading.h"
#include "files/memory_platform.h"
#include "report/speed_result_file.h"

namespace zevivad {
namespace {

const std::filesystem::path kData = ZEVIVAD_E2E_DATA;

// Binary mode keeps a carriage return before each newline as it stands in the file, which
// deckWithSpeeds relies on when it looks for the end of card K2.
std::string deckText(const char* name) {
  std::ifstream in(kData / "decks" / name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The deck with card K2's speed range replaced (knots, as typed).
InputDeck deckWithSpeeds(const char* name, const char* range) {
  std::string text = deckText(name);
  // K2 is the second line. The end is moved back before a carriage return, so the replacement
  // leaves the deck's own line ending in place.
  const std::size_t k2 = text.find('\n') + 1;
  std::size_t end = text.find('\n', k2);
  if (text[end - 1] == '\r') --end;
  // Ten characters of rho and thirty blanks put the range at column 41, so the caller's text must
  // be three fields of ten characters: first speed, last speed and step.
  text.replace(k2, end - k2, std::string("     1.025") + std::string(30, ' ') + range);
  MemoryFileSystem files;
  files.files["deck.dat"].content = text;
  DeckReadResult read = loadDeck(files, "deck.dat");
  return std::get<InputDeck>(read);
}

void formRecord(const SpeedEvaluation& e, std::string& out) { appendSpeedRecordText(out, e.result); }

// Every text taken, in order; a failure once `failAt` texts have been taken.
struct Taken {
  std::vector<std::string> texts;
  std::size_t failAt = SIZE_MAX;
  // The function returned holds a pointer to this object, so the object must stay where it is
  // while the function is in use. The failure is tested before the text is added, so with failAt 0
  // nothing is recorded, and the default SIZE_MAX is never reached.
  SpeedTextTake take() {
    return [this](const SpeedResult&, std::string_view text) -> Status {
      if (texts.size() == failAt) return Failure::file(FailureCode::F6503, Statement::Write, "ZEVIVAD.TMP");
      texts.emplace_back(text);
      return std::nullopt;
    };
  }
};

Taken run(const InputDeck& deck, int workers, std::size_t failAt = SIZE_MAX) {
  Calculation calculation(deck);
  EXPECT_FALSE(calculation.prepare());
  Taken taken;
  taken.failAt = failAt;
  Status s = evaluateSpeedsAhead(calculation, speedRangeOf(calculation.deck()), workers, formRecord, taken.take());
  // A failure must come back exactly when one was asked for.
  EXPECT_EQ(s.has_value(), failAt != SIZE_MAX);
  return taken;
}

struct LongRange {
  const char* deck;
  const char* range;
};

void PrintTo(const LongRange& r, std::ostream* os) { *os << r.deck; }

class SpeedsAhead : public testing::TestWithParam<LongRange> {};

TEST_P(SpeedsAhead, HandsOverWhatThePlainLoopHandsOver) {
  const InputDeck deck = deckWithSpeeds(GetParam().deck, GetParam().range);
  const Taken plain = run(deck, 0);
  // The ranges must be long for the comparison to mean much: 8 to 20 kn in steps of 0.005 is about
  // 2400 speeds.
  ASSERT_GT(plain.texts.size(), 1000u);
  for (int workers : {1, 3}) {
    const Taken ahead = run(deck, workers);
    ASSERT_EQ(ahead.texts.size(), plain.texts.size()) << workers;
    for (std::size_t k = 0; k < plain.texts.size(); ++k) ASSERT_EQ(ahead.texts[k], plain.texts[k]) << k;
  }
}

INSTANTIATE_TEST_SUITE_P(Decks, SpeedsAhead,
                         testing::Values(LongRange{"container_ship.dat", "        5.   24.9902    0.0098"},
                                         LongRange{"single_point.dat", "        8.       20.     0.005"},
                                         LongRange{"twin_screw.dat", "       10.       20.     0.005"}));

TEST(SpeedsAhead, EndsAtTheFirstTextThatCannotBeTaken) {
  const InputDeck deck = deckWithSpeeds("container_ship.dat", "        5.       25.      0.01");
  const Taken plain = run(deck, 0);
  // The first text, the second, one well inside the range and the very last. In each case the
  // texts before the failure must all have been handed over, and none after it.
  for (std::size_t failAt : {std::size_t{0}, std::size_t{1}, std::size_t{700}, plain.texts.size() - 1}) {
    const Taken ahead = run(deck, 3, failAt);
    ASSERT_EQ(ahead.texts.size(), failAt);
    for (std::size_t k = 0; k < failAt; ++k) ASSERT_EQ(ahead.texts[k], plain.texts[k]) << k;
  }
}

TEST(SpeedsAhead, WorkersOnlyForLongRanges) {
  EXPECT_EQ(speedWorkersFor(9), 0);
  EXPECT_EQ(speedWorkersFor(1023), 0);
  // The count for a long range is only bounded, from 0 to 4, not fixed.
  EXPECT_GE(speedWorkersFor(100000), 0);
  EXPECT_LE(speedWorkersFor(100000), 4);
}

}  // namespace
}  // namespace zevivad
