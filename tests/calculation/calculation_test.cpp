// The calculation of the program on the end-to-end decks: every speed's
// record, rounded to the 16 digits of the scratch file and read back, is
// the record the expected scratch file holds.

#include "calculation/calculation.h"

#include <gtest/gtest.h>

#include "tests/fixtures/text.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "deck/deck_loading.h"
#include "deck/speed_range.h"
#include "files/memory_platform.h"
#include "numeric/decimal_conversion.h"
#include "numeric/free_number.h"
#include "numeric/single_precision.h"
#include "report/speed_result_file.h"

namespace zevivad {
namespace {

const std::filesystem::path kData = ZEVIVAD_E2E_DATA;


InputDeck completedDeck(const std::string& deckText) {
  MemoryFileSystem files("deck.dat", deckText);
  DeckReadResult read = loadDeck(files, "deck.dat");
  return std::get<InputDeck>(read);
}

// The value as the scratch file holds it: its 16-digit free number form,
// read back.
double asStored(double x) {
  char text[24];
  int n = formatFreeNumber(x, text);
  bool tooLarge = false;
  return *parseDecimalNumber(text, text + n, &tooLarge);
}

class ExpectedScratchFile : public testing::TestWithParam<const char*> {};

TEST_P(ExpectedScratchFile, EverySpeedIsTheRecordTheProgramStored) {
  const std::string name = GetParam();
  Calculation calculation(completedDeck(fixtures::readFile(kData / "decks" / (name + ".dat"))));
  ASSERT_FALSE(calculation.prepare());

  MemoryFileSystem files(kScratchFileName, fixtures::readFile(kData / "expected" / (name + ".TMP")));
  auto stored = SpeedResultFile::open(files);
  ASSERT_TRUE(stored.ok());
  ASSERT_FALSE(stored.value()->rewind());

  const SpeedRange range = speedRangeOf(calculation.deck());
  int speeds = 0;
  for (double Vms = range.VmsFirst; range.admits(Vms); Vms = range.next(Vms), ++speeds) {
    const SpeedResult computed = calculation.evaluate(Vms).result;
    auto expected = stored.value()->readNext();
    ASSERT_TRUE(expected.ok()) << "speed " << speeds + 1;
    const auto want = valuesInOrder(expected.value());
    const auto got = valuesInOrder(computed);
    for (int k = 0; k < kSpeedResultFields; ++k)
      EXPECT_EQ(asStored(got[k]), want[k]) << name << " speed " << speeds + 1 << " field " << k + 1;
  }
  EXPECT_EQ(speeds * 9u * 77u, files.files[kScratchFileName].content.size());
}

INSTANTIATE_TEST_SUITE_P(Decks, ExpectedScratchFile,
                         testing::Values("container_ship", "twin_screw", "single_point", "smaller_container_ship"));

// The container ship at 22 kn, its working values and its record unrounded,
// each as tools/reference_model.py works it out on its own (gmpy2's
// correctly rounded functions, the formulas in their stated order).
TEST(Calculation, WorkingValuesOfASpeedAreTheReferenceModels) {
  Calculation calculation(completedDeck(fixtures::readFile(kData / "decks" / "container_ship.dat")));
  ASSERT_FALSE(calculation.prepare());
  EXPECT_EQ(calculation.correction().deltaKT, 0x1.e4fd9a9caf5d9p-13);
  const SpeedEvaluation e = calculation.evaluate(22.0 * knot);
  EXPECT_EQ(e.resistance.CV, 0x1.0e9b35ccb71aap-9);
  EXPECT_EQ(e.resistance.CT, 0x1.7a1c076df28f6p-9);
  EXPECT_EQ(e.result.CT, 0x1.7a1c076df28f6p-9);
  EXPECT_EQ(e.point.J, 0x1.d7a8e4de47affp-2);
  EXPECT_EQ(e.result.KT, 0x1.864439bb81f03p-3);  // 0.19055 with deltaKT
  // Above its limit at 22 kn, so the powers are corrected.
  EXPECT_EQ(e.cavitation.q, 0x1.47059cdda2528p-3);   // 0.15968
  EXPECT_EQ(e.cavitation.q0, 0x1.22584fa000000p-3);  // 0.14177
  EXPECT_EQ(e.cavitation.kp, 0x1.04723eeb4ec50p+0);  // 1.01737
  EXPECT_EQ(e.powers.PD, 0x1.b3fd97e8325bcp+14);     // 27903.4 kW
  EXPECT_EQ(e.result.PDk, 0x1.bb90205da3471p+14);    // 28388.0 kW
}

TEST(Calculation, DiagramWithEqualFirstAndLastAdvanceRatiosIsAFailedFit) {
  std::string deck = fixtures::readFile(kData / "decks" / "container_ship.dat");
  // K7 with the last advance ratio made equal to the first.
  const std::string lastJ = "0.850";
  deck.replace(deck.find(lastJ), lastJ.size(), "0.100");
  Calculation calculation(completedDeck(deck));
  const std::optional<FailedFit> failed = calculation.prepare();
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->status, 6);
}

}  // namespace
}  // namespace zevivad
