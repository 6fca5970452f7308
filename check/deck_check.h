#pragma once
// What a deck will do before it is run: every field as the program reads
// it, the values the calculation uses, the quantities a naval architect
// checks first, and findings in the deck's own terms.
//
// A finding is an error (the deck cannot be read through: code unreadable),
// a warning (the run will go wrong, or the deck does not say what it seems
// to say) or a note (worth knowing, nothing wrong). Its code names the
// kind: unreadable, implied-decimals, embedded-blank, ignored-text, tab,
// comma, short-card, diagram-count, diagram-order, form, domain, fault,
// extrapolation, cavitation-range, froude-regime, speed-count, sample-range,
// bulb.

#include <optional>
#include <string>
#include <vector>

#include "check/inspection.h"
#include "check/probe.h"
#include "check/sample_ranges.h"

namespace zevivad {

struct Finding {
  enum class Level { Error, Warning, Note };  // most severe first
  Level level = Level::Warning;
  std::string code;
  int card = 0;  // 0 when the finding is not about one card
  int first = 0;
  int last = 0;
  std::string name;  // the field symbol, or the quantity
  std::optional<double> speed;  // kn
  std::string message;
  std::string report;  // for a fault: the report zevivad prints
  std::vector<std::string> fields;  // the deck's fields a quantity comes from (a domain finding)
  std::string stage;   // for a fault: "phase", "speed" or "report"
  std::string formed;  // for a domain finding: the quantity, its value and the formula it is formed in
  std::string failure;  // for a domain finding: how the run ends, "M6201 pow: DOMAIN"
};

// One field as it is shown: read, and used by the calculation.
struct FieldView {
  const FieldRecord* record = nullptr;
  std::optional<double> used;  // null for the titles, and where the run never gets that far
  const char* origin = "typed";  // "typed", "default" or "estimated"
};

struct DerivedQuantity {
  const char* name;  // the JSON key: "LB"
  std::optional<double> value;
  const char* unit;
  const char* meaning;
  const char* label = nullptr;  // as a designer writes it, where not the name: "L/B"
};

struct DeckCheck {
  std::string deckName;
  Inspection inspection;
  std::optional<ProbeResult> probe;
  std::optional<HullForm> shape;  // the form coefficients, without the estimates
  std::vector<FieldView> fields;
  std::vector<DerivedQuantity> derived;
  std::vector<Finding> findings;

  bool readThrough() const { return !inspection.failure; }
  int count(Finding::Level level) const;
  int warnings() const { return count(Finding::Level::Warning); }
};

// A run's failure in one line and what the check knows of it: the reader's
// message, the quantity being formed and the fields it comes from (the
// first domain finding of the same function), and where the run was (the
// check's fault). Made from the check of the same deck.
//
//   pow: DOMAIN in the estimate of iE
//     -> "pow: DOMAIN error forming 1 - CP - 0.0225 x lcb = -0.0313 in the
//         estimate of iE (from LCB, LPP, VOL, AM), in the speed-independent phase"
struct FailureDescription {
  std::string message;
  std::string stage;  // "phase", "speed", "report"; empty where the check has no fault
  std::optional<double> speed;  // kn, for a fault at a speed
  std::string quantity;         // empty where no domain finding names it
  std::vector<std::string> fields;
};
FailureDescription describeFailure(const DeckCheck& check, const std::string& report);

// The form coefficients of a completed deck by the program's own formulas
// (no estimate run); nothing where a formula faults.
std::optional<HullForm> formQuantitiesWithoutEstimates(const InputDeck& deck);

// The deck's four quantities against the data sample, without a run: Fn
// at the range's last speed, CP, L/B and B/T; nothing where the form
// cannot be formed.
std::optional<SampleQuantities> sampleQuantitiesOfDeck(const InputDeck& deck);

// The check of a deck; its calculation is run in a process of its own
// (probe.h), or, for a deck whose run has gone through in this process,
// taken as that run found it.
// ran: the probe's result of a run already made (the sweep's, the page's),
// taken into the check (moved from), not made again.
DeckCheck checkDeck(FileSystem& files, const std::string& name, ProbeResult* ran = nullptr);

// How much of the check is made: all of it, or only what its warnings come
// from (a study's warnings column): no field views, no derived quantities,
// no notes of them.
enum class CheckScope { Whole, Warnings };

// As checkDeck, on the deck as inspectDeck read it (taken, moved from): a
// deck read once for its run and its check.
DeckCheck checkInspectedDeck(Inspection inspection, const std::string& name, ProbeResult* ran = nullptr,
                             CheckScope scope = CheckScope::Whole);

// The deck's Fn at its last speed, CP, L/B and B/T, for the ranges of the
// method's data sample (sample_ranges.h); nothing when one is not had.
std::optional<SampleQuantities> sampleQuantitiesOf(const DeckCheck& check);

// The codes of the check's warnings, each once, in the order found, joined
// by ';': "implied-decimals;form", "" for none.
std::string warningCodes(const DeckCheck& check);

}  // namespace zevivad
