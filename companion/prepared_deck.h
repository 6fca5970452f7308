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
#include <variant>

#include "calculation/calculation.h"
#include "deck/speed_range.h"
#include "files/platform.h"

namespace zevivad {

struct PreparedDeck {
  std::unique_ptr<Calculation> calculation;
  SpeedRange range;
};

struct DeckEnd {
  std::optional<Failure> failure;
  const char* message = nullptr;  // the console text of a refused deck
};

std::variant<PreparedDeck, DeckEnd> prepareDeck(FileSystem& files, const std::string& name);

// Ends the process as the program's run would have ended (program_end.h).
[[noreturn]] void endAsTheProgram(const DeckEnd& end);

// After the last speed, what the program's report does before it is done:
// it forms the values of page 1 (a value that cannot be formed, such as
// the etaO of a diagram point with no torque, ends the run there), then it
// reads the speeds back (a value beyond the range of a double is an
// overflow). Ends the process where the program's run would end; returns
// when the run would have gone through.
void formReportAsTheProgram(const Calculation& calculation, bool readBackOverflow);

// Every speed of the range and then the report's values, for a table that
// shows none of the speeds but must end as the program's run ends.
void runAsTheProgram(Calculation& calculation, const SpeedRange& range);

}  // namespace zevivad
