#pragma once
// A deck taken as far as the program takes it before its first speed: read,
// completed, its speed range checked, the speed-independent phase done. Or
// what would have ended the program's run instead: a failure (a file that
// cannot be read, a field that cannot be converted) or a bad deck that the
// program refuses with a console message (IJ outside 1 ... 13, a speed range
// that never ends, a diagram that cannot be fitted). Arithmetic faults of
// the phase end the process (program_end.h).

#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <variant>

#include "calculation/calculation.h"
#include "deck/speed_range.h"
#include "files/platform.h"

namespace zevivad {

// A deck read and completed whose speed range ends.
struct LoadedDeck {
  InputDeck deck;
  SpeedRange range;
};

struct PreparedDeck {
  std::unique_ptr<Calculation> calculation;
  SpeedRange range;
};

struct DeckEnd {
  enum class Kind { Failure, PointCount, NeverEndingRange, FailedFit };
  Kind kind = Kind::Failure;
  std::optional<Failure> failure;
  const char* message = nullptr;  // the console text of a refused deck
};

// The deck read, completed and its range checked.
std::variant<LoadedDeck, DeckEnd> loadDeckToRun(FileSystem& files, const std::string& name);

// A deck already read and completed (an inspection's), its range checked.
std::variant<LoadedDeck, DeckEnd> deckToRun(InputDeck deck);

// As loadDeckToRun, and the speed-independent phase done (observer, when
// given, told of its steps).
std::variant<PreparedDeck, DeckEnd> prepareDeck(FileSystem& files, const std::string& name,
                                                CalculationObserver* observer = nullptr);

// The phase done on a deck loaded.
std::variant<PreparedDeck, DeckEnd> prepareLoadedDeck(const LoadedDeck& loaded,
                                                      CalculationObserver* observer = nullptr);

// The speed named in knots as the method takes it: one of the range's own
// speeds as the program's loop reaches it (within 1e-9 kn), any other
// knots times the knot.
double speedInRange(const SpeedRange& range, double knots);

// Which speeds are traced: of the deck's own (onRange, one flag a speed of
// the range), those of the knots wanted (within 1e-9 kn of one), all when
// none is wanted; and the wanted speeds between the deck's own (between,
// in knots), which the method gives as well. A speed outside the range is
// the mistake "24.3 kn lies outside the deck's range (14 to 22 kn)".
struct TracedSpeeds {
  std::vector<bool> onRange;
  std::vector<double> between;
};
std::variant<TracedSpeeds, std::string> tracedSpeeds(const SpeedRange& range, const std::vector<double>& wantedKnots);

// The end of a deck whose diagram cannot be fitted.
DeckEnd failedFitEnd();

// Ends the process as the program's run would have ended (program_end.h).
[[noreturn]] void endAsTheProgram(const DeckEnd& end);

// Told of each speed as runAsTheProgram computes it.
class SpeedVisitor {
 public:
  virtual ~SpeedVisitor() = default;
  // Speed number (from 1) at Vms m/s is next; the observer to tell of its
  // steps, or none.
  virtual CalculationObserver* speedBegins(std::int64_t number, double Vms) {
    (void)number, (void)Vms;
    return nullptr;
  }
  virtual void speedDone(std::int64_t number, const SpeedEvaluation& speed) { (void)number, (void)speed; }
  // The last speed is done; the report's values come next.
  virtual void reportBegins() {}
};

// Every speed of the range as the program's run computes it, then what its
// report does before it is done: it forms the values of page 1 (a value
// that cannot be formed, such as the etaO of a diagram point with no
// torque, ends the run there), then it reads the speeds back (a value
// beyond the range of a double is an overflow). Ends the process where the
// program's run would end; returns when the run would have gone through.
void runAsTheProgram(const Calculation& calculation, const SpeedRange& range, SpeedVisitor* visitor = nullptr);

}  // namespace zevivad
