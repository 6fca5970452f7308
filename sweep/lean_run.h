#pragma once
// A deck run in this process as the program runs it, for a process that
// runs many (a study's worker, the runners' worker): the speeds as
// runAsTheProgram computes them, told to a visitor, without the report's
// pages, and of the check only its warnings. The deck is read once, for
// the run and its check; a deck that differs from the last one read whole
// only in the fields it sets is read by those fields alone.
//
// A fault of the arithmetic does not return, as in the program's run: the
// process's fault handler ends it.

#include <cstdint>
#include <optional>
#include <string>

#include "check/deck_check.h"
#include "check/inspection.h"
#include "companion/prepared_deck.h"
#include "propulsion/open_water_fits.h"

namespace zevivad {

struct LeanRun {
  enum class End {
    Through,        // every speed computed, the check's warnings made
    Unreadable,     // the deck does not read through: code, "F6103" ... or "IJ"
    Range,          // the speed range never ends
    Diagram,        // the open-water diagram cannot be fitted
    TooManySpeeds,  // more speeds than the limit
  };
  End end = End::Through;
  std::string code;    // of Unreadable
  OpenWaterFits fits;  // of a run past the phase
  DeckCheck check;     // of Through: the warnings alone
};

class LeanRunner {
 public:
  // The speeds are counted once the phase has gone through, so that a
  // deck that faults there ends as the program ends. The visitor is told
  // of each speed.
  LeanRun run(const std::string& text, const std::string& name, std::int64_t maxSpeeds, SpeedVisitor& visitor);

 private:
  std::optional<Inspection> reference_;  // the last deck read whole and through
  std::string referenceText_;
};

}  // namespace zevivad
