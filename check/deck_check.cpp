#include "check/deck_check.h"

#include "numeric/elementary_functions.h"
#include "numeric/floating_point.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "cli/program_end.h"
#include "companion/shown_number.h"
#include "deck/speed_range.h"
#include "hull/resistance_model.h"
#include "propulsion/cavitation.h"
#include "propulsion/propulsion_factors.h"
#include "propulsion/scale_correction.h"

namespace zevivad {
namespace {

using Level = Finding::Level;

std::string number(double x) { return shownNumber(x); }

std::string trimmed(const std::string& s) {
  const std::size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return std::string();
  const std::size_t b = s.find_last_not_of(" \t");
  return s.substr(a, b - a + 1);
}

std::string cardName(int card) { return std::string("K") + std::to_string(card); }

// A finding placed on the columns of a field.
void placeAt(Finding& f, const FieldRecord& r) {
  f.card = r.field->card;
  f.first = r.span.first;
  f.last = r.span.last;
}

class Findings {
 public:
  // notes: whether notes are made at all (a check for its warnings alone
  // makes none, and forms no text for them).
  explicit Findings(std::vector<Finding>& out, bool notes = true) : out_(out), notes_(notes) {}
  bool keepsNotes() const { return notes_; }
  Finding& add(Level level, const char* code, std::string message) {
    Finding f;
    f.level = level;
    f.code = code;
    f.message = std::move(message);
    out_.push_back(std::move(f));
    return out_.back();
  }
  Finding& at(Finding& f, const FieldRecord& r) {
    placeAt(f, r);
    f.name = r.field->symbol;
    return f;
  }

 private:
  std::vector<Finding>& out_;
  bool notes_;
};

// What the characters of a number field show at a glance.
struct RawShape {
  bool point = false;       // a decimal point
  bool nonZero = false;     // a digit 1 to 9
  bool innerBlank = false;  // a blank or tab between the first and last other character
};

RawShape shapeOf(const std::string& raw) {
  RawShape shape;
  bool begun = false, blankSince = false;
  for (char c : raw) {
    if (c == ' ' || c == '\t') {
      blankSince = begun;
      continue;
    }
    if (blankSince) shape.innerBlank = true;
    begun = true;
    blankSince = false;
    if (c == '.') shape.point = true;
    if (c >= '1' && c <= '9') shape.nonZero = true;
  }
  return shape;
}

// ---- the fields as read ------------------------------------------------------

// The kept text with a decimal point where the program would have needed
// one: after the mantissa's digits, before any exponent.
std::string withPoint(const std::string& kept) {
  std::size_t i = 0;
  if (i < kept.size() && (kept[i] == '+' || kept[i] == '-')) ++i;
  while (i < kept.size() && kept[i] >= '0' && kept[i] <= '9') ++i;
  return kept.substr(0, i) + std::string(".") + kept.substr(i);
}

void fieldFindings(const Inspection& in, Findings& out) {
  for (const FieldRecord& r : in.fields) {
    const DeckField& f = *r.field;
    if (f.edit == FieldEdit::Text) continue;
    // A point and the digits 1 to 9 are kept wherever they stand, so the
    // kept text has them when the characters do.
    const RawShape shape = shapeOf(r.span.raw);
    if (!r.failed && f.edit == FieldEdit::Real && f.decimals > 0 && !shape.point && shape.nonZero) {
      const std::string kept = keptNumericText(r.span.raw);
      const std::string typed = withPoint(kept);
      const FieldValue<double> meant = convertRealText(typed, f.decimals);
      std::string message = std::string(f.symbol) + std::string(" \"") + trimmed(r.span.raw) +
                            std::string("\" has no decimal point, so ") + editDescriptor(f) +
                            std::string(" reads it as ") + number(r.real);
      if (!meant.error) message += std::string("; ") + typed + std::string(" would be ") + number(meant.value);
      out.at(out.add(Level::Warning, "implied-decimals", message), r);
    }
    if (shape.innerBlank) {
      out.at(out.add(Level::Warning, "embedded-blank",
                     std::string(f.symbol) + std::string(" \"") + r.span.raw +
                         std::string("\" has a blank inside the number, which is dropped: it reads as ") +
                         (r.failed ? std::string("a failure") : number(r.real))),
             r);
    }
    if (r.span.comma && out.keepsNotes()) {
      out.at(out.add(Level::Note, "comma",
                     std::string("a comma ends ") + std::string(f.symbol) + std::string(" in column ") +
                         std::to_string(r.span.last) + std::string("; every later field of ") + cardName(f.card) +
                         std::string(" starts ") + std::to_string(f.last - r.span.last) + " columns before its place"),
             r);
    }
  }
}

// The diagram point fields a deck with IJ points reads on card k.
std::vector<const FieldRecord*> pointsOf(const Inspection& in, int card) {
  std::vector<const FieldRecord*> points;
  for (const FieldRecord& r : in.fields)
    if (r.field->card == card && r.field->isDiagramPoint()) points.push_back(&r);
  return points;
}

void cardFindings(const Inspection& in, Findings& out) {
  const int IJ = in.completed ? in.completed->IJ : 0;  // completion leaves IJ as read
  // Where each card's fields lie among the fields read: [begin, end).
  std::size_t begin[11] = {}, end[11] = {};
  for (std::size_t k = in.fields.size(); k-- > 0;) {
    const int card = in.fields[k].field->card;
    if (card < 1 || card > 10) continue;
    if (end[card] == 0) end[card] = k + 1;
    begin[card] = k;
  }
  for (const CardRecord& card : in.cards) {
    // The rest of a card at or after the one the reading stopped on is not
    // read because of that error, which says so.
    if (in.failure && in.failure->card != 0 && card.card >= in.failure->card) continue;
    const FieldRecord* lastField = nullptr;
    const FieldRecord* firstBlankByLineEnd = nullptr;
    int tabColumn = 0;
    const bool numbered = card.card >= 1 && card.card <= 10;
    for (std::size_t k = numbered ? begin[card.card] : 0, last = numbered ? end[card.card] : in.fields.size(); k < last;
         ++k) {
      const FieldRecord& r = in.fields[k];
      if (r.field->card != card.card) continue;
      lastField = &r;
      if (r.span.lineEnd && firstBlankByLineEnd == nullptr) firstBlankByLineEnd = &r;
      const std::size_t tab = r.span.raw.find('\t');
      if (tab != std::string::npos && tabColumn == 0) tabColumn = r.span.first + static_cast<int>(tab);
    }
    const int restColumn = lastField ? lastField->span.last + 1 : 1;
    if (tabColumn == 0 && card.rest.find('\t') != std::string::npos)
      tabColumn = restColumn + static_cast<int>(card.rest.find('\t'));
    if (tabColumn != 0) {
      Finding& f = out.add(Level::Warning, "tab",
                           cardName(card.card) + std::string(" holds a tab in column ") + std::to_string(tabColumn) +
                               ": it counts as one column, not as the blanks it shows");
      f.card = card.card;
      f.first = f.last = tabColumn;
    }
    if (firstBlankByLineEnd != nullptr && lastField != nullptr && out.keepsNotes()) {
      std::string names;
      for (const FieldRecord& r : in.fields) {
        if (r.field->card != card.card || &r < firstBlankByLineEnd) continue;
        if (!names.empty()) names += ", ";
        names += r.field->symbol;
      }
      Finding& f = out.add(Level::Note, "short-card",
                           cardName(card.card) + std::string(" ends in column ") +
                               std::to_string(firstBlankByLineEnd->span.first - 1) + std::string(", before ") +
                               firstBlankByLineEnd->field->symbol + std::string(": ") + names + " read as blank");
      out.at(f, *firstBlankByLineEnd);
      f.last = f.first + (lastField->field->last - firstBlankByLineEnd->field->first);
    }
    const std::string rest = trimmed(card.rest);
    if (!rest.empty()) {
      const std::size_t lead = card.rest.find_first_not_of(" \t");
      const int first = restColumn + static_cast<int>(lead);
      const int last = restColumn + static_cast<int>(card.rest.find_last_not_of(" \t"));
      if (card.card >= 7 && IJ >= 1 && IJ <= kMaxDiagramPoints) {
        Finding& f = out.add(Level::Warning, "diagram-count",
                             cardName(card.card) + std::string(" holds more values than IJ = ") + std::to_string(IJ) +
                                 std::string(" asks for: \"") + rest + std::string("\" from column ") +
                                 std::to_string(first) + " is never read");
        f.card = card.card, f.first = first, f.last = last;
      } else {
        Finding& f = out.add(Level::Warning, "ignored-text",
                             cardName(card.card) + std::string(" has \"") + rest + std::string("\" in columns ") +
                                 std::to_string(first) + std::string("-") + std::to_string(last) +
                                 ", after its last field: it is never read");
        f.card = card.card, f.first = first, f.last = last;
      }
    }
  }
  // Fewer values than IJ asks for: points left blank.
  if (IJ >= 1 && IJ <= kMaxDiagramPoints) {
    for (int card = 7; card <= 9; ++card) {
      std::string blanks;
      int count = 0;
      const FieldRecord* first = nullptr;
      for (const FieldRecord* r : pointsOf(in, card)) {
        if (!trimmed(r->span.raw).empty()) continue;
        if (first == nullptr) first = r;
        if (!blanks.empty()) blanks += ", ";
        blanks += r->field->symbol;
        ++count;
      }
      if (first != nullptr) {
        Finding& f = out.add(Level::Warning, "diagram-count",
                             cardName(card) + std::string(" holds ") + std::to_string(IJ - count) +
                                 std::string(" values where IJ = ") + std::to_string(IJ) + std::string(" asks for ") +
                                 std::to_string(IJ) + std::string(": ") + blanks + " read as 0");
        out.at(f, *first);
      }
    }
  }
}

// ---- the deck as completed -----------------------------------------------------

const FieldRecord* recordOf(const Inspection& in, const char* symbol) {
  for (const FieldRecord& r : in.fields)
    if (std::string(r.field->symbol) == symbol) return &r;
  return nullptr;
}

// Of the fields a formula reads (a list "LWL, B"), the one its failure
// comes from: the first whose value is not positive (B = -5 in L/B - 2 and
// in CB), else the first.
const FieldRecord* culpritOf(const Inspection& in, const InputDeck& d, const std::string& fields) {
  const FieldRecord* first = nullptr;
  for (std::size_t at = 0; at < fields.size();) {
    const std::size_t end = std::min(fields.find_first_of(", ", at), fields.size());
    const std::string symbol = fields.substr(at, end - at);
    at = fields.find_first_not_of(", ", end);
    if (at == std::string::npos) at = fields.size();
    const FieldRecord* r = symbol.empty() ? nullptr : recordOf(in, symbol.c_str());
    if (r == nullptr) continue;
    if (first == nullptr) first = r;
    if (r->field->real != nullptr && !(d.*(r->field->real) > 0)) return r;
  }
  return first;
}

void diagramOrder(const Inspection& in, const InputDeck& d, Findings& out) {
  struct Column {
    const char* name;
    const std::array<double, kMaxDiagramPoints>& values;
    bool increasing;
    int card;
  };
  const Column columns[] = {{"Jo", d.Jo, true, 7}, {"KTm", d.KTm, false, 8}, {"KQm10", d.KQm10, false, 9}};
  for (const Column& c : columns) {
    for (int i = 1; i < d.IJ; ++i) {
      const double a = c.values[static_cast<std::size_t>(i - 1)], b = c.values[static_cast<std::size_t>(i)];
      const bool wrong = c.increasing ? !(b > a) : !(b < a);
      if (!wrong) continue;
      const std::string name = std::string(c.name) + std::string("(") + std::to_string(i + 1) + ")";
      Finding& f =
          out.add(Level::Warning, "diagram-order",
                  name + std::string(" = ") + number(b) + std::string(" after ") + number(a) + std::string(": ") +
                      (c.increasing ? "the advance ratios must increase"
                                    : std::string(c.name) + " must decrease as J increases"));
      if (const FieldRecord* r = recordOf(in, name.c_str())) out.at(f, *r);
      break;
    }
  }
}

void formFindings(const Inspection& in, const InputDeck& d, const std::optional<HullForm>& form, Findings& out) {
  // form: the form coefficients, which depend on no estimate.
  // At the field the coefficient's failure comes from, of those it reads.
  auto warn = [&](const char* name, std::string message, const char* fields = nullptr) {
    Finding& f = out.add(Level::Warning, "form", std::move(message));
    f.name = name;
    if (fields != nullptr)
      if (const FieldRecord* r = culpritOf(in, d, fields)) placeAt(f, *r);
  };
  if (!(d.LWL > 0))
    warn("LWL", std::string("LWL = ") + number(d.LWL) + " m: a waterline length must be positive", "LWL");
  if (!(d.LPP > 0))
    warn("LPP", std::string("LPP = ") + number(d.LPP) + " m: a length between perpendiculars must be positive", "LPP");
  if (form) {
    // Each at the field that makes it what it is (the area or the volume
    // against the dimensions).
    const struct {
      const char* name;
      double value;
      const char* from;
      const char* field;
    } coefficients[] = {{"CB", form->CB, "VOL / (LWL B T)", "VOL, LWL, B, TF, TA"},
                        {"CP", form->CP, "CB / CM", "AM, VOL, LWL, B, TF, TA"},
                        {"CM", form->CM, "AM / (B T)", "AM, B, TF, TA"},
                        {"CWP", form->CWP, "AW / (LWL B)", "AW, LWL, B"}};
    for (const auto& c : coefficients)
      if (!(c.value > 0 && c.value <= 1))
        warn(c.name,
             std::string(c.name) + std::string(" = ") + c.from + std::string(" = ") + number(c.value) +
                 " lies outside (0, 1]",
             c.field);
    if (form->CWP < form->CB)
      warn("CWP",
           std::string("CWP = ") + number(form->CWP) + std::string(" is below CB = ") + number(form->CB) +
               ": a waterplane cannot be less full than the block",
           "AW, LWL, B");
  }
  if (!(d.hB < d.TF))
    warn("hB",
         std::string("hB = ") + number(d.hB) + std::string(" m is not below the forward draught TF = ") + number(d.TF) +
             " m: the bulb's centre must lie under water",
         "hB");
  const double tip = d.hS + d.D / 2.0;
  if (tip > d.TA)
    warn("hS",
         std::string("the propeller tip hS + D/2 = ") + number(tip) +
             std::string(" m lies above the aft draught TA = ") + number(d.TA) + " m",
         "hS");
  const double lowTip = d.hS - d.D / 2.0;
  if (lowTip < 0)
    warn("hS", std::string("the propeller tip hS - D/2 = ") + number(lowTip) + " m lies below the base line", "hS");
}

}  // namespace

// The form quantities of the hull (T, CB, CM, CP, CWP, lcb, LR) by the
// program's own formulas, with the wetted surface and the half angle of
// entrance taken as given, so that no estimate runs: without traps, a
// division by zero gives an infinity here instead of ending the check. A
// function's fault (pow of a length of 1e110) leaves them unknown; the
// probe finds the run's fault.
std::optional<HullForm> formQuantitiesWithoutEstimates(const InputDeck& d) {
  InputDeck given = d;
  given.S = 1.0;
  given.iE = 1.0;
  std::optional<HullForm> form;
  const TrialComputation trial;
  (void)withoutFault([&] { form = deriveFormQuantities(given); });
  return form;
}

std::optional<SampleQuantities> sampleQuantitiesOfDeck(const InputDeck& d) {
  const std::optional<HullForm> form = formQuantitiesWithoutEstimates(d);
  const SpeedRange range = speedRangeOf(d);
  if (!form || range.empty() || range.neverEnds() || !(d.LWL > 0) || !(d.B > 0) || !(form->T > 0)) return std::nullopt;
  double last = range.VmsFirst;
  if (range.speedCount(1000000) <= 1000000)
    for (double Vms = range.VmsFirst; range.admits(Vms); Vms = range.next(Vms)) last = Vms;
  else
    last = range.VmsLast;
  return SampleQuantities{last / std::sqrt(9.80665 * d.LWL), form->CP, d.LWL / d.B, d.B / form->T};
}

namespace {

// A quantity a formula needs within its domain, and the failure the run
// gives when it is not.
struct DomainCheck {
  const char* quantity;
  double value;
  bool outside;
  const char* failure;  // "M6201 pow: DOMAIN"
  const char* fields;   // the deck fields it comes from
  const char* where;    // the formula
};

// The names of a list of fields ("c075, kprop (a chord ...)" -> c075,
// kprop; "K7" for the diagram's points).
std::vector<std::string> fieldNames(const std::string& list) {
  std::vector<std::string> names;
  for (std::size_t begin = 0; begin < list.size();) {
    std::size_t end = list.find(',', begin);
    if (end == std::string::npos) end = list.size();
    std::string name = list.substr(begin, end - begin);
    name = name.substr(0, name.find(" ("));
    const std::size_t first = name.find_first_not_of(' ');
    if (first != std::string::npos) names.push_back(name.substr(first, name.find_last_not_of(' ') - first + 1));
    begin = end + 1;
  }
  return names;
}

void domainFindings(const Inspection& in, const InputDeck& d, const HullForm& h, const std::optional<HullForm>& form,
                    const std::optional<InputDeck>& blade, const SpeedRange& range, Findings& out) {
  // The values come from the calculation's own functions (hull/hull_form.h,
  // propulsion/...), which the formulas use; what is left here is where
  // each value leaves its domain and how the run then ends.
  std::vector<DomainCheck> checks;
  const double L = d.LWL, B = d.B, T = h.T;
  checks.push_back({"B", B, B == 0, "M6103 divide by 0", "B", "the block coefficient"});
  checks.push_back({"T", T, T == 0, "M6103 divide by 0", "TF, TA", "the block coefficient"});
  checks.push_back({"LWL", L, L == 0, "M6103 divide by 0", "LWL", "lcb and the block coefficient"});
  checks.push_back({"VOL", d.VOL, d.VOL == 0, "M6103 divide by 0", "VOL", "L^3 / VOL"});
  if (B != 0 && T != 0) checks.push_back({"CM", h.CM, h.CM == 0, "M6103 divide by 0", "AM", "CP = CB / CM"});
  const bool estimatedIE = !(d.iE > 0);
  // The half angle of entrance as the run uses it, where it is known.
  const bool iEKnown = !estimatedIE || form.has_value();
  const double iE = estimatedIE ? (form ? form->iE : 0.0) : d.iE;
  const double run = runDivisor(h.CP);
  checks.push_back(
      {"4 x CP - 1", run, run == 0, "M6103 divide by 0", "VOL, AM, LWL, B, TF, TA", "the length of run LR"});
  if (estimatedIE) {
    const double entrance = entranceBase(h.CP, h.lcb), waterplane = waterplaneBase(h.CWP);
    checks.push_back({"1 - CP - 0.0225 x lcb", entrance, entrance < 0, "M6201 pow: DOMAIN", "LCB, LPP, VOL, AM",
                      "the estimate of iE"});
    checks.push_back({"1 - CWP", waterplane, waterplane < 0, "M6201 pow: DOMAIN", "AW", "the estimate of iE"});
    checks.push_back({"LR", h.LR, h.LR < 0, "M6201 pow: DOMAIN", "LCB, VOL, AM", "the estimate of iE"});
  }
  checks.push_back({"LR", h.LR, h.LR == 0, "M6103 divide by 0", "LCB, VOL, AM", "the form factor (L/LR)"});
  checks.push_back(
      {"LR", h.LR, h.LR < 0 && !estimatedIE, "M6201 pow: DOMAIN", "LCB, VOL, AM", "the form factor (L/LR)"});
  const double formBase = formFactorBase(h.CP);
  checks.push_back({"1 - CP", formBase, formBase < 0, "M6201 pow: DOMAIN", "VOL, AM", "the form factor"});
  checks.push_back({"1 - CP", formBase, formBase == 0, "M6202 pow: SING", "VOL, AM", "the form factor"});
  if (iEKnown) {
    const double complement = entranceComplement(iE);
    checks.push_back({"90 - iE", complement, complement < 0, "M6201 pow: DOMAIN", "iE", "c1"});
    checks.push_back({"90 - iE", complement, complement == 0, "M6202 pow: SING", "iE", "c1"});
  }
  // A negative bulb area faults before the divisor; its divisor is then
  // shown as for no bulb.
  const double bulb = bulbDivisor(std::max(d.ABT, 0.0), d.TF, h.hB);
  checks.push_back({"0.31 sqrt(ABT) + TF - hB", bulb, bulb == 0, d.ABT == 0 ? "M6101 invalid" : "M6103 divide by 0",
                    "ABT, TF, hB", "c3"});
  checks.push_back({"ABT", d.ABT, d.ABT < 0, "M6201 pow: DOMAIN", "ABT", "c3"});
  if (B != 0) {
    const double slender = slendernessBase(L, B);
    checks.push_back({"L/B - 2", slender, slender < 0, "M6201 pow: DOMAIN", "LWL, B", "c17"});
  }
  if (!(d.Np > 1.5)) {
    checks.push_back({"TA", d.TA, d.TA == 0, "M6103 divide by 0", "TA", "the single-screw wake"});
    checks.push_back({"D", d.D, d.D == 0, "M6103 divide by 0", "D", "the single-screw wake"});
    const double CP1 = correctedPrismatic(h.CP, h.lcb);
    checks.push_back({"CP1", CP1, CP1 > 1, "M6201 sqrt: DOMAIN", "VOL, AM, LCB", "the single-screw wake"});
    checks.push_back({"CP1", CP1, CP1 == 1, "M6103 divide by 0", "VOL, AM, LCB", "the single-screw wake"});
    const double base = thrustDeductionBase(h.CP, h.lcb);
    checks.push_back(
        {"1 - CP + 0.0225 x lcb", base, base < 0, "M6201 pow: DOMAIN", "VOL, AM, LCB", "the thrust deduction"});
  } else {
    checks.push_back({"D", d.D, d.D == 0, "M6103 divide by 0", "D", "the twin-screw relative rotative efficiency"});
  }
  if (d.IJ != 1) {
    checks.push_back({"Z", d.Z, d.Z == 0 && !(d.c075 > 0), "M6103 divide by 0", "Z", "the estimate of c075"});
    if (blade) {
      const double c = blade->c075;
      checks.push_back({"c075", c, c < 0, "M6201 log10: DOMAIN", "c075, AEA0, D, Z", "the scale correction"});
      checks.push_back({"c075", c, c == 0, "M6202 log10: SING", "c075, AEA0, D, Z", "the scale correction"});
      if (c > 0 && d.kprop > 0 && c / d.kprop > 0) {
        const double base = sectionDragBase(c, d.kprop);
        checks.push_back({"1.62 log10(c075/kprop) + 1.89", base, base < 0, "M6201 pow: DOMAIN",
                          "c075, kprop (a chord below about 7 % of the roughness)", "the scale correction"});
        checks.push_back({"1.62 log10(c075/kprop) + 1.89", base, base == 0, "M6202 pow: SING", "c075, kprop",
                          "the scale correction"});
      }
    }
    for (int i = 0; i < d.IJ; ++i) {
      const auto k = static_cast<std::size_t>(i);
      if (d.Jo[k] == 0)
        checks.push_back({"Jo", 0.0, true, d.KTm[k] == 0 ? "M6101 invalid" : "M6103 divide by 0", "K7",
                          "the thrust loading KTm / Jo^2 of the diagram"});
      if (d.KQm10[k] == 0)
        checks.push_back({"KQm10", 0.0, true, "M6103 divide by 0", "K9", "the etaO of the open-water table on page 1"});
    }
    const double head = shaftCentrePressure(d);
    checks.push_back(
        {"p0 + rho g (TA - hS)", head, head == 0, "M6103 divide by 0", "p0, rho, TA, hS", "the cavitation number"});
  }
  if (!range.empty()) {
    const double first = range.VmsFirst;
    checks.push_back({"V1", d.V1, first == 0, "M6202 log10: SING", "V1", "the Reynolds number"});
    checks.push_back({"V1", d.V1, first < 0, "M6201 log10: DOMAIN", "V1", "the Reynolds number"});
  }
  for (const double v : {d.Np, d.Z}) {
    if (!(std::fabs(v) < 2147483648.0))
      checks.push_back(
          {v == d.Np ? "Np" : "Z", v, true, "M6101 invalid", v == d.Np ? "Np" : "Z", "the count printed on page 1"});
  }

  for (const DomainCheck& c : checks) {
    if (!c.outside) continue;
    std::string formed = std::string(c.quantity) + std::string(" = ") + number(c.value) + std::string(" in ") + c.where;
    Finding& f = out.add(Level::Warning, "domain",
                         formed + std::string(": the run ends with ") + c.failure + std::string(" (from ") + c.fields +
                             ")");
    f.name = c.quantity;
    f.formed = std::move(formed);
    f.failure = c.failure;
    f.fields = fieldNames(c.fields);
    // At the field it comes from (a card of its own, K7 or K9, for the
    // diagram's points).
    const std::string fields = c.fields;
    const std::string first = fields.substr(0, fields.find_first_of(", "));
    if (const FieldRecord* r = culpritOf(in, d, fields)) {
      placeAt(f, *r);
    } else if (first.size() == 2 && first[0] == 'K') {
      f.card = first[1] - '0', f.first = 1, f.last = 80;
    }
  }
}

void probeFindings(const InputDeck& d, const ProbeResult& p, Findings& out) {
  if (p.fault) {
    const ProbeFault& fault = *p.fault;
    std::string where = fault.stage == "speed" ? std::string("at speed ") + std::to_string(fault.speed) +
                                                     std::string(" (") + number(fault.V) + " kn)"
                        : fault.stage == "report" ? "while page 1 of the report is formed"
                                                  : "in the speed-independent phase";
    std::string report = fault.report;
    std::string detail;
    const std::size_t dash = report.find("\r\n- ");
    if (dash != std::string::npos) detail = report.substr(dash + 4, report.find("\r\n", dash + 4) - dash - 4);
    Finding& f = out.add(Level::Warning, "fault",
                         std::string("the run ends with ") + fault.code + std::string(" ") + where + std::string(": ") +
                             detail + std::string(" (exit status ") + std::to_string(fault.exitStatus) + ")");
    f.name = fault.code;
    f.stage = fault.stage;
    if (fault.stage == "speed") f.speed = fault.V;
    f.report = report;
  }
  if (p.failedFit) {
    out.add(Level::Warning, "fault",
            std::string("the open-water diagram cannot be fitted (status ") + std::to_string(*p.failedFit) +
                "): the run ends with GRESKA U OPISU KT-KQ-JO DIJAGRAMA and no report")
        .name = "diagram";
  }
  if (p.truncated && out.keepsNotes()) {
    out.add(Level::Note, "speed-count",
            std::string("the speed range holds more than ") + std::to_string(kMaxProbeSpeeds) +
                " speeds; the check computed the first of them");
  }
  if (d.IJ != 1 && d.IJ >= 2) {
    double lo = d.Jo[0], hi = d.Jo[0];
    for (int i = 1; i < d.IJ; ++i) {
      lo = std::min(lo, d.Jo[static_cast<std::size_t>(i)]);
      hi = std::max(hi, d.Jo[static_cast<std::size_t>(i)]);
    }
    std::string list;
    int count = 0;
    std::optional<double> firstSpeed;
    for (const ProbeSpeed& s : p.speeds) {
      if (s.J >= lo && s.J <= hi) continue;
      if (!firstSpeed) firstSpeed = s.V;
      if (++count <= 8) list += (list.empty() ? "" : ", ") + number(s.V) + std::string(" kn (J ") + number(s.J) + ")";
    }
    if (count > 0) {
      if (count > 8) list += std::string(" and ") + std::to_string(count - 8) + " more";
      Finding& f = out.add(Level::Warning, "extrapolation",
                           std::string("the operating point lies outside the diagram's J = ") + number(lo) +
                               std::string(" to ") + number(hi) +
                               std::string(", where the polynomials are extrapolated, at ") + list);
      f.speed = firstSpeed;
      f.name = "J";
    }
  }
  // The wave-resistance regimes.
  if (!out.keepsNotes()) return;
  struct Band {
    const char* what;
    std::string list;
    int count = 0;
    std::optional<double> first;
  } bands[2] = {{"between the two wave-resistance formulas (0.4 < Fn <= 0.55), where RW is interpolated", "", 0, {}},
                {"above Fn 0.55, in the high-speed formula", "", 0, {}}};
  for (const ProbeSpeed& s : p.speeds) {
    const WaveRegime regime = waveRegimeOf(s.Fn);
    if (regime == WaveRegime::Low) continue;
    Band* band = regime == WaveRegime::High ? &bands[1] : &bands[0];
    if (!band->first) band->first = s.V;
    if (++band->count <= 8)
      band->list += (band->list.empty() ? "" : ", ") + number(s.V) + std::string(" kn (Fn ") + number(s.Fn) + ")";
  }
  for (Band& band : bands) {
    if (band.count == 0) continue;
    if (band.count > 8) band.list += std::string(" and ") + std::to_string(band.count - 8) + " more";
    Finding& f = out.add(Level::Note, "froude-regime",
                         std::string("speeds ") + std::string(band.what) + std::string(": ") + band.list);
    f.speed = band.first;
    f.name = "Fn";
  }
}

// ---- what the calculation uses ---------------------------------------------------

// The value the calculation itself holds for a field it may replace (the
// hull form's S, iE and limited hB, the blade section after its estimates,
// the allowance computed at the first speed); nothing for the other fields,
// or where the run does not get that far.
std::optional<double> calculationValue(const DeckField& f, const InputDeck& d, const std::optional<ProbeResult>& p) {
  if (!p) return std::nullopt;
  const std::string symbol = f.symbol;
  if (symbol == "S" || symbol == "iE" || symbol == "hB") {
    if (!p->form) return std::nullopt;
    return symbol == "S" ? p->form->S : symbol == "iE" ? p->form->iE : p->form->hB;
  }
  if ((symbol == "c075" || symbol == "tc075") && d.IJ != 1 && p->bladeSection) return realValue(*p->bladeSection, f);
  if (symbol == "CA" && !(d.CA > 0) && !p->speeds.empty()) return p->speeds.front().CA;
  return std::nullopt;
}

void fieldViews(DeckCheck& check) {
  const Inspection& in = check.inspection;
  for (const FieldRecord& r : in.fields) {
    FieldView v;
    v.record = &r;
    const DeckField& f = *r.field;
    if (r.failed || !in.completed || f.edit == FieldEdit::Text) {
      check.fields.push_back(v);
      continue;
    }
    const InputDeck& d = *in.completed;
    // What a value of 0 or less becomes, as the catalogue says; the blade
    // section is estimated only for a diagram of more than one point.
    const bool blade = f.real == &InputDeck::c075 || f.real == &InputDeck::tc075;
    if (!(r.real > 0)) {
      if (f.notPositive == NotPositive::Default) v.origin = "default";
      if (f.notPositive == NotPositive::Computed || (f.notPositive == NotPositive::Estimated && !(blade && d.IJ == 1)))
        v.origin = "estimated";
    }
    const std::optional<double> held = calculationValue(f, d, check.probe);
    if (held) v.used = held;
    else if (std::string(v.origin) != "estimated")
      v.used = f.edit == FieldEdit::Integer ? d.*f.integer : realValue(d, f);
    check.fields.push_back(v);
  }
}

void derivedQuantities(DeckCheck& check) {
  const std::optional<InputDeck>& d = check.inspection.completed;
  const std::optional<ProbeResult>& p = check.probe;
  std::optional<HullForm> form;
  if (p && p->form) form = p->form;
  auto from = [&](auto pick) -> std::optional<double> {
    if (!form) return std::nullopt;
    return pick(*form);
  };
  // The form coefficients do not depend on the estimates.
  auto shaped = [&](auto pick) -> std::optional<double> {
    if (form) return pick(*form);
    if (check.shape && std::isfinite(pick(*check.shape))) return pick(*check.shape);
    return std::nullopt;
  };
  auto ratio = [](double a, double b) -> std::optional<double> {
    if (b == 0) return std::nullopt;
    return a / b;
  };
  std::optional<double> FnFirst, FnLast, JFirst, JLast, JoMin, JoMax;
  if (p && !p->speeds.empty()) {
    FnFirst = p->speeds.front().Fn;
    FnLast = p->speeds.back().Fn;
    if (d && d->IJ != 1) {
      JFirst = p->speeds.front().J;
      JLast = p->speeds.back().J;
    }
  }
  // The block coefficient a designer may know from elsewhere, on LPP; the
  // method's own is on LWL.
  std::optional<double> CBonLPP;
  if (d && check.shape && d->LPP * d->B * check.shape->T != 0) CBonLPP = d->VOL / (d->LPP * d->B * check.shape->T);
  if (d && d->IJ > 1 && d->IJ <= kMaxDiagramPoints) {
    JoMin = *std::min_element(d->Jo.begin(), d->Jo.begin() + d->IJ);
    JoMax = *std::max_element(d->Jo.begin(), d->Jo.begin() + d->IJ);
  }
  check.derived = {
      {"CB", shaped([](const HullForm& h) { return h.CB; }), "-", "block coefficient on LWL, VOL / (LWL B T)"},
      {"CBLPP", CBonLPP, "-", "block coefficient on LPP, VOL / (LPP B T), for comparison only", "CB on LPP"},
      {"CP", shaped([](const HullForm& h) { return h.CP; }), "-", "prismatic coefficient on LWL"},
      {"CM", shaped([](const HullForm& h) { return h.CM; }), "-", "midship section coefficient"},
      {"CWP", shaped([](const HullForm& h) { return h.CWP; }), "-", "waterplane coefficient"},
      {"LB", d ? ratio(d->LWL, d->B) : std::nullopt, "-", "LWL / B", "L/B"},
      {"BT", d && check.shape ? ratio(d->B, check.shape->T) : std::nullopt, "-", "B / T, T the mean draught", "B/T"},
      {"LV", d && d->VOL > 0 ? std::optional<double>(d->LWL / math::correctly_rounded::cbrt(d->VOL)) : std::nullopt, "-",
       "slenderness LWL / VOL^(1/3)", "L/V^(1/3)"},
      {"lcb", shaped([](const HullForm& h) { return h.lcb; }), "% LWL",
       "centre of buoyancy in % of LWL forward of the middle of LWL"},
      {"S", from([](const HullForm& h) { return h.S; }), "m2", "wetted surface as used"},
      {"iE", from([](const HullForm& h) { return h.iE; }), "deg", "half angle of entrance as used"},
      {"FnFirst", FnFirst, "-", "Froude number at the first speed", "Fn at V1"},
      {"FnLast", FnLast, "-", "Froude number at the last speed", "Fn at V2"},
      {"PoverD", d ? ratio(d->P, d->D) : std::nullopt, "-", "pitch ratio P / D", "P/D"},
      {"JoMin", JoMin, "-", "smallest advance ratio of the diagram"},
      {"JoMax", JoMax, "-", "largest advance ratio of the diagram"},
      {"JFirst", JFirst, "-", "operating advance ratio at the first speed", "J at V1"},
      {"JLast", JLast, "-", "operating advance ratio at the last speed", "J at V2"},
  };
}

// Where the ship lies against the method's data sample: a note, never a
// warning, so that studies and their ranking do not depend on it.
// A hull without a bulb where its speed and fineness suggest one: a
// bulbous bow is commonly fitted to hulls finer than CB 0.75 driven above
// Fn 0.24, where it lowers the wave resistance.
constexpr double kBulbFroudeNumber = 0.24, kBulbBlockCoefficient = 0.75;

void bulbFinding(DeckCheck& check) {
  if (!check.inspection.completed || !check.shape) return;
  const InputDeck& d = *check.inspection.completed;
  const auto q = sampleQuantitiesOf(check);
  if (!q || d.ABT > 0 || !(q->Fn > kBulbFroudeNumber) || !(check.shape->CB < kBulbBlockCoefficient)) return;
  Finding f;
  f.level = Level::Note;
  f.code = "bulb";
  f.name = "ABT";
  f.message = "no bulb (ABT " + number(d.ABT) + ") on a hull of CB " + fixedDecimals(check.shape->CB, 3) +
              " at Fn up to " + fixedDecimals(q->Fn, 3) +
              ": a bulbous bow is commonly fitted to hulls finer than CB 0.75 above Fn 0.24, where it lowers the "
              "wave resistance; ABT and hB give one";
  if (const FieldRecord* r = recordOf(check.inspection, "ABT")) placeAt(f, *r);
  check.findings.push_back(f);
}

void sampleRangeFinding(DeckCheck& check) {
  if (const auto q = sampleQuantitiesOf(check)) {
    Finding f;
    f.level = Level::Note;
    f.code = "sample-range";
    f.name = "Fn, CP, L/B, B/T";
    f.message = sampleRangeNote(*q);
    check.findings.push_back(f);
  }
}

}  // namespace

std::optional<SampleQuantities> sampleQuantitiesOf(const DeckCheck& check) {
  auto derived = [&](const char* name) -> std::optional<double> {
    for (const DerivedQuantity& q : check.derived)
      if (std::string(q.name) == name) return q.value;
    return std::nullopt;
  };
  const auto Fn = derived("FnLast"), CP = derived("CP"), LB = derived("LB"), BT = derived("BT");
  if (!Fn || !CP || !LB || !BT) return std::nullopt;
  return SampleQuantities{*Fn, *CP, *LB, *BT};
}

int DeckCheck::count(Finding::Level level) const {
  return static_cast<int>(
      std::count_if(findings.begin(), findings.end(), [level](const Finding& f) { return f.level == level; }));
}

std::string warningCodes(const DeckCheck& check) {
  std::string codes;
  std::vector<std::string> seen;
  for (const Finding& f : check.findings) {
    if (f.level != Level::Warning || std::find(seen.begin(), seen.end(), f.code) != seen.end()) continue;
    seen.push_back(f.code);
    if (!codes.empty()) codes += ';';
    codes += f.code;
  }
  return codes;
}

FailureDescription describeFailure(const DeckCheck& check, const std::string& report) {
  FailureDescription d;
  d.message = readerMessage(report);
  const std::string function = d.message.substr(0, d.message.find(':'));
  const Finding* domain = nullptr;
  const Finding* fault = nullptr;
  for (const Finding& f : check.findings) {
    // "M6201 pow: DOMAIN": the function after the code.
    const std::size_t blank = f.failure.find(' ');
    if (domain == nullptr && f.code == "domain" && blank != std::string::npos &&
        f.failure.substr(blank + 1, f.failure.find(':') - blank - 1) == function)
      domain = &f;
    if (fault == nullptr && f.code == "fault") fault = &f;
  }
  if (domain != nullptr) {
    d.quantity = domain->name;
    d.fields = domain->fields;
    d.message += " forming " + domain->formed;
    if (!d.fields.empty()) {
      // As the finding names them, with what it says of them.
      const std::size_t from = domain->message.rfind("(from ");
      d.message += " " + domain->message.substr(from);
    }
  }
  if (fault != nullptr) {
    d.stage = fault->stage;
    d.speed = fault->speed;
  }
  if (d.speed) {
    char at[64];
    std::snprintf(at, sizeof at, ", at %g kn", *d.speed);
    d.message += at;
  } else {
    d.message += d.stage == "report" ? ", while page 1 of the report is formed" : ", in the speed-independent phase";
  }
  return d;
}

DeckCheck checkDeck(FileSystem& files, const std::string& name, ProbeResult* ran) {
  return checkInspectedDeck(inspectDeck(files, name), name, ran);
}

DeckCheck checkInspectedDeck(Inspection inspection, const std::string& name, ProbeResult* ran, CheckScope scope) {
  DeckCheck check;
  check.deckName = name;
  check.inspection = std::move(inspection);
  Findings out(check.findings, scope == CheckScope::Whole);
  if (const auto& failure = check.inspection.failure) {
    Finding& f = out.add(Level::Error, "unreadable",
                         "the deck cannot be read through: " + reportOnOneLine(failure->report));
    f.card = failure->card, f.first = failure->first, f.last = failure->last;
    f.name = failure->code;
    f.report = failure->report;
    if (failure->card != 0 && failure->first == 0) f.first = 1, f.last = 80;  // a card that is missing
  }
  fieldFindings(check.inspection, out);
  cardFindings(check.inspection, out);
  if (check.inspection.completed) {
    const InputDeck& d = *check.inspection.completed;
    const SpeedRange range = speedRangeOf(d);
    if (range.neverEnds()) {
      Finding& f =
          out.add(Level::Warning, "fault",
                  std::string("the speed range from V1 = ") + number(d.V1) + std::string(" kn by dV = ") +
                      number(d.dV) + " kn never ends: the run refuses the deck with GRESKA NA KARTICI K2 : DV <= 0");
      f.name = "dV";
      if (const FieldRecord* r = recordOf(check.inspection, "dV")) placeAt(f, *r);
      check.probe = probeCalculation(d, SpeedRange{range.VmsFirst, range.VmsStep, range.VmsFirst - 1.0});
    } else {
      check.probe = ran != nullptr ? std::move(*ran) : probeCalculation(d, range);
    }
    const ProbeResult& p = *check.probe;
    check.shape = formQuantitiesWithoutEstimates(d);
    diagramOrder(check.inspection, d, out);
    formFindings(check.inspection, d, check.shape, out);
    // A form whose own functions fault (a length of 1e110) has no domains
    // to look at: the probe's finding says where the run ends.
    if (check.shape) domainFindings(check.inspection, d, *check.shape, p.form, p.bladeSection, range, out);
    probeFindings(d, p, out);
    if (d.IJ != 1 && !inCavitationCorrectionRange(d) && out.keepsNotes()) {
      Finding& f = out.add(Level::Note, "cavitation-range",
                           std::string("AEA0 = ") + number(d.AEA0) + std::string(" and Z = ") + number(d.Z) +
                               " lie outside the range of the cavitation correction (AE/A0 0.749 to 1.051, 4 or 5 "
                               "blades): no correction is made, kp = kn = 1");
      f.name = "AEA0";
      if (const FieldRecord* r = recordOf(check.inspection, "AEA0")) placeAt(f, *r);
    }
  }
  if (scope == CheckScope::Warnings) return check;
  fieldViews(check);
  derivedQuantities(check);
  sampleRangeFinding(check);
  bulbFinding(check);
  return check;
}

}  // namespace zevivad
