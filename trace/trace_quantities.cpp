#include "trace/trace_quantities.h"

#include "deck/deck_catalogue.h"
#include "numeric/single_precision.h"

namespace zevivad {
namespace {

using PhaseStep = CalculationObserver::PhaseStep;
using SpeedStep = CalculationObserver::SpeedStep;

class List {
 public:
  explicit List(const char* group) : group_(group) {}
  List& add(std::string name, double value, const char* unit, const char* meaning) {
    items_.push_back({std::move(name), value, unit, group_, meaning});
    return *this;
  }
  std::vector<Quantity> take() { return std::move(items_); }

 private:
  const char* group_;
  std::vector<Quantity> items_;
};

}  // namespace

std::vector<Quantity> deckQuantities(const InputDeck& d) {
  List q("deck");
  for (const DeckField& f : deckCatalogue()) {
    if (f.edit == FieldEdit::Text) continue;
    if (f.isDiagramPoint() && f.index >= d.IJ) continue;  // a point the deck does not hold
    const double value = f.edit == FieldEdit::Integer ? d.*f.integer : realValue(d, f);
    // A field whose value used a later step settles (the hull form's S, iE
    // and hB, the blade section) is listed here as the deck gives it, under
    // a name of its own.
    const bool settledLater = f.notPositive == NotPositive::Estimated || f.real == &InputDeck::hB;
    q.add(settledLater ? std::string(f.symbol) + "_deck" : std::string(f.symbol), value, f.usedUnit, f.meaning);
  }
  return q.take();
}

std::vector<Quantity> phaseQuantities(PhaseStep step, const Calculation& c) {
  const HullForm& h = c.hull();
  const InputDeck& d = c.deck();
  switch (step) {
    case PhaseStep::FormQuantities: {
      List q("hull form");
      return q.add("L3V", h.L3V, "-", "L^3 / VOL")
          .add("T", h.T, "m", "mean draught")
          .add("CB", h.CB, "-", "block coefficient on LWL")
          .add("CM", h.CM, "-", "midship section coefficient")
          .add("CP", h.CP, "-", "prismatic coefficient on LWL")
          .add("CWP", h.CWP, "-", "waterplane coefficient")
          .add("lcb", h.lcb, "% LWL", "centre of buoyancy in % of LWL forward of the middle of LWL")
          .add("LR", h.LR, "m", "length of run")
          .add("hB", h.hB, "m", "bulb centre height as used (limited to 0.6 TF)")
          .add("S", h.S, "m2", d.S > 0 ? "wetted surface as used (typed)" : "wetted surface as used (estimated)")
          .add("iE", h.iE, "deg",
               d.iE > 0 ? "half angle of entrance as used (typed)" : "half angle of entrance as used (estimated)")
          .take();
    }
    case PhaseStep::BladeSection: {
      List q("blade section");
      return q.add("c075", d.c075, "m", "chord at r/R = 0.75 as used")
          .add("tc075", d.tc075, "-", "thickness-to-chord ratio at r/R = 0.75 as used")
          .take();
    }
    case PhaseStep::Fits: {
      List q("fits");
      const OpenWaterFits& f = c.fits();
      q.add("M", f.coefficientCount, "-", "coefficients of each polynomial, fitDegree + 1");
      for (int i = 0; i < f.coefficientCount; ++i)
        q.add("jOfKTJ2[" + std::to_string(i) + "]", f.jOfKTJ2[i], "-", "J of KT/J^2: coefficient of the power");
      for (int i = 0; i < f.coefficientCount; ++i)
        q.add("ktOfJ[" + std::to_string(i) + "]", f.ktOfJ[i], "-", "model KT of J: coefficient of the power");
      for (int i = 0; i < f.coefficientCount; ++i)
        q.add("kqOfJ[" + std::to_string(i) + "]", f.kqOfJ[i], "-", "model KQ of J: coefficient of the power");
      return q.take();
    }
    case PhaseStep::HullCoefficients: {
      List q("hull coefficients");
      return q.add("SAPP", h.SAPP, "m2", "total wetted area of the appendages")
          .add("k2eq", h.k2eq, "-", "equivalent appendage form factor minus one")
          .add("c14", h.c14, "-", "stern shape coefficient of the form factor")
          .add("1+k1", 1.0 + h.k1, "-", "hull form factor")
          .add("k1", h.k1, "-", "hull form factor minus one, as held")
          .add("c3", h.c3, "-", "bulb coefficient")
          .add("c2", h.c2, "-", "wave-resistance reduction by the bulb")
          .add("c4", h.c4, "-", "TF / L, at most 0.04")
          .add("c5", h.c5, "-", "transom coefficient of the wave resistance")
          .add("c7", h.c7, "-", "breadth coefficient")
          .add("c1", h.c1, "-", "low-speed wave-resistance coefficient")
          .add("c15", h.c15, "-", "slenderness coefficient of m4")
          .add("c16", h.c16, "-", "prismatic coefficient of m1")
          .add("c17", h.c17, "-", "high-speed wave-resistance coefficient")
          .add("lambda", h.lambda, "-", "coefficient of the cosine term")
          .add("m1", h.m1, "-", "low-speed exponent coefficient")
          .add("m3", h.m3, "-", "high-speed exponent coefficient")
          .take();
    }
    case PhaseStep::PropulsionFactors: {
      List q("propulsion factors");
      const PropulsionFactors& f = c.factors();
      if (!f.twin) {
        q.add("c8", f.c8, "-", "wake coefficient of breadth and wetted surface")
            .add("c9", f.c9, "-", "c8, limited above 28")
            .add("c11", f.c11, "-", "wake coefficient of TA / D")
            .add("c19", f.c19, "-", "wake coefficient of CP")
            .add("c20", f.c20, "-", "stern coefficient of the wake")
            .add("CP1", f.CP1, "-", "prismatic coefficient corrected for lcb");
      }
      return q.add("t", f.t, "-", f.twin ? "thrust deduction fraction (twin screw)" : "thrust deduction fraction")
          .add("etaR", f.etaR, "-",
               f.twin ? "relative rotative efficiency (twin screw)" : "relative rotative efficiency")
          .take();
    }
    case PhaseStep::ScaleCorrection: {
      List q("scale correction");
      const ScaleCorrection& s = c.correction();
      return q.add("deltaCD", s.deltaCD, "-", "section drag difference, model minus full scale")
          .add("deltaKT", s.deltaKT, "-", "added to the model KT")
          .add("deltaKQ", s.deltaKQ, "-", "added to the model KQ")
          .take();
    }
    case PhaseStep::ResistanceModel: {
      List q("wave resistance");
      return q.add("RW040", c.resistanceModel().RW040(), "kN", "low-speed wave resistance at Fn = 0.4")
          .add("RW055", c.resistanceModel().RW055(), "kN", "high-speed wave resistance at Fn = 0.55")
          .take();
    }
  }
  return {};
}

std::vector<Quantity> speedQuantities(SpeedStep step, const SpeedEvaluation& e, const Calculation& c) {
  const ResistanceAtSpeed& r = e.resistance;
  const SpeedResult& s = e.result;
  const double rho = c.deck().rho, S = c.hull().S, Vms = e.Vms;
  switch (step) {
    case SpeedStep::Resistance: {
      List q("resistance");
      q.add("V", Vms / knot, "kn", "speed")
          .add("Vms", Vms, "m/s", "speed")
          .add("Fn", r.Fn, "-", "Froude number")
          .add("Re", r.Re, "-", "Reynolds number")
          .add("CF", r.CF, "-", "frictional resistance coefficient (ITTC 1957)")
          .add("CPV", r.CPV, "-", "viscous pressure (form) resistance coefficient")
          .add("CAPP", r.CAPP, "-", "appendage and bow-thruster resistance coefficient")
          .add("m4", r.m4, "-", "exponent term of the wave resistance at Fn")
          .add("RW", r.RW, "kN", "wave resistance")
          .add("CW", r.CW, "-", "wave resistance coefficient")
          .add("PBulb", r.PB, "-", "emergence of the bulb (0: no bulb)")
          .add("Fni", r.Fni, "-", "Froude number of the bulb's immersion (0: no bulb)")
          .add("CPB", r.CPB, "-", "bulb pressure resistance coefficient")
          .add("FnT", r.FnT, "-", "Froude number of the transom's immersion (0: no transom)")
          .add("c6", r.c6, "-", "transom coefficient (0: no transom)")
          .add("CPT", r.CPT, "-", "immersed transom pressure resistance coefficient")
          .add("CA", r.CA, "-", "correlation allowance (computed once when the deck has none)")
          .add("CV", r.CV, "-", "viscous resistance coefficient CF + CPV + CA")
          .add("CT", r.CT, "-", "total resistance coefficient");
      const struct {
        const char* name;
        double C;
        const char* meaning;
      } forces[] = {{"RF", r.CF, "frictional resistance"},
                    {"RPV", r.CPV, "viscous pressure resistance"},
                    {"RAPP", r.CAPP, "appendage and bow-thruster resistance"},
                    {"RB", r.CPB, "bulb pressure resistance"},
                    {"RTR", r.CPT, "transom pressure resistance"},
                    {"RA", r.CA, "correlation allowance as a force"},
                    {"RT", r.CT, "total resistance"}};
      for (const auto& f : forces) q.add(f.name, resistanceForce(f.C, Vms, rho, S), "kN", f.meaning);
      return q.take();
    }
    case SpeedStep::Wake: {
      List q("propulsion factors");
      return q.add("w", s.w, "-", "wake fraction").take();
    }
    case SpeedStep::OperatingPoint: {
      List q("operating point");
      const OperatingPoint& p = e.point;
      q.add("etaH", p.etaH, "-", "hull efficiency");
      if (c.deck().IJ == 1) return q.take();
      return q.add("KTJ2", p.KTJ2, "-", "thrust loading KT/J^2 of one propeller")
          .add("J", p.J, "-", "advance ratio")
          .add("KTm", p.KTm, "-", "model thrust coefficient at J")
          .add("KQm", p.KQm, "-", "model torque coefficient at J")
          .add("KT", p.KT, "-", "full-scale thrust coefficient")
          .add("KQ", p.KQ, "-", "full-scale torque coefficient")
          .add("etaO", p.etaO, "-", "open-water efficiency")
          .add("etaD", p.etaD, "-", "propulsive efficiency")
          .take();
    }
    case SpeedStep::Cavitation: {
      List q("cavitation");
      const CavitationCorrection& k = e.cavitation;
      return q.add("sigma", k.sigma, "-", "cavitation number at the shaft centre")
          .add("q", k.q, "-", "thrust loading over sigma")
          .add("q0", k.q0, "-", "limit of q for this blade area and blade number")
          .add("kp", k.kp, "-", "delivered-power correction factor")
          .add("kn", k.kn, "-", "revolutions correction factor")
          .take();
    }
    case SpeedStep::Powers: {
      List q("powers");
      return q.add("PE", s.PE, "kW", "effective power")
          .add("N", s.N, "1/min", "propeller revolutions")
          .add("PD", s.PD, "kW", "delivered power")
          .add("PDk", s.PDk, "kW", "delivered power corrected for cavitation")
          .add("Nk", s.Nk, "1/min", "revolutions corrected for cavitation")
          .take();
    }
  }
  return {};
}

}  // namespace zevivad
