#include "run/run_sequence.h"

#include <unistd.h>

#include <memory>
#include <optional>
#include <string>

#include "hull/hull_form.h"
#include "hull/resistance_model.h"
#include "numeric/floating_point.h"
#include "numeric/single_precision.h"
#include "propulsion/cavitation.h"
#include "propulsion/open_water_fits.h"
#include "propulsion/operating_point.h"
#include "propulsion/propulsion_factors.h"
#include "propulsion/scale_correction.h"
#include "report/report_writer.h"
#include "report/speed_result_file.h"
#include "run/buffered_file.h"
#include "run/console.h"
#include "run/input_deck.h"
#include "run/record_reader.h"
#include "run/speed_range.h"

namespace zevivad {
namespace {

const LineFormat kPrompt("' Datoteka: ',\\");
const LineFormat kNameMissing("' File name missing or blank - please enter file name'");
const LineFormat kUnitQuestion("' UNIT ',I1,'? ',\\");
const LineFormat kDiagramMessage("' GRESKA U OPISU KT-KQ-JO DIJAGRAMA'");
const LineFormat kStepMessage("' GRESKA NA KARTICI K2 : DV <= 0'");
constexpr std::string_view kClosingLine = "Stop - Program terminated.\r\n";
constexpr const char* kConsoleInputName = "stdin";

constexpr int kDeckUnit = 1;
constexpr int kReplyWidth = 30;
constexpr int kQuestionReplyWidth = 81;
constexpr std::size_t kArgumentWidth = 80;

std::string trimBlanks(const std::string& s) {
  std::size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return std::string();
  std::size_t last = s.find_last_not_of(' ');
  return s.substr(first, last - first + 1);
}

void onMathFault(MathFault fault, const char* function) {
  char report[256];
  std::size_t n = formatFailureReport(Failure::math(fault, function), report, sizeof report);
  BufferedFile::flushAllForTermination();
  (void)!::write(2, report, n);
  _exit(exitStatusOf(Failure::math(fault, function).code));
}

class Run {
 public:
  explicit Run(Platform& platform) : platform_(platform), console_(platform.consoleIn, platform.standardOut) {}

  int execute() {
    Status failure = runToEnd();
    if (failure) return endOnFailure(*failure);
    return endNormally();
  }

 private:
  // Returns the failure that ends the run, or nothing for every end that
  // goes through the end of the run (the bad-deck ends included).
  Status runToEnd() {
    (void)writeFormatted(console_, kPrompt, {});
    std::optional<std::string> reply = console_.readReply(kReplyWidth);
    deck_.deckFileName = reply ? *reply : std::string(kReplyWidth, ' ');

    auto name = deckName(deck_.deckFileName);
    if (!name.ok()) return name.failure();
    deckName_ = name.value();
    OpenError openError{};
    deckFile_ = platform_.files.openForReading(deckName_, &openError);
    if (!deckFile_) {
      return Failure::file(openError == OpenError::NotFound ? FailureCode::F6416 : FailureCode::F6414,
                           Statement::Open, deckName_);
    }

    auto scratch = SpeedResultFile::open(platform_.files);
    if (!scratch.ok()) return scratch.failure();
    scratch_ = std::move(scratch.value());
    auto report = ReportWriter::open(platform_.files);
    if (!report.ok()) return report.failure();
    report_ = std::move(report.value());

    RecordReader cards(*deckFile_);  // positioned at the start of the deck
    if (Status s = scratch_->rewind()) return s;
    if (Status s = report_->rewind()) return s;

    DeckReadResult read = readInputDeck(cards, deckName_, console_);
    if (std::holds_alternative<DeckError>(read)) return std::nullopt;
    if (auto* f = std::get_if<Failure>(&read)) return *f;
    std::string typedName = deck_.deckFileName;
    deck_ = std::get<InputDeck>(std::move(read));
    deck_.deckFileName = typedName;
    completeInputDeck(deck_);

    const SpeedRange range = speedRangeOf(deck_);
    if (range.neverEnds()) {
      (void)writeFormatted(console_, kStepMessage, {});
      return std::nullopt;
    }

    // Speed-independent phase.
    hull_ = deriveFormQuantities(deck_);
    if (deck_.IJ != 1) {
      completeBladeSection(deck_);
      if (fitOpenWaterDiagram(deck_, fits_) != 0) {
        (void)writeFormatted(console_, kDiagramMessage, {});
        return std::nullopt;
      }
    }
    deriveHullCoefficients(hull_, deck_);
    factors_ = settlePropulsionFactors(hull_, deck_);
    if (deck_.IJ != 1) correction_ = computeScaleCorrection(deck_);
    ResistanceModel model(hull_, deck_);

    if (Status s = runSpeeds(range, model)) return s;

    if (Status s = report_->writeReport(deck_, hull_, fits_, *scratch_)) return s;
    return std::nullopt;
  }

  Result<std::string> deckName(const std::string& typed) {
    std::string name = trimBlanks(typed);
    if (!name.empty()) return name;
    if (!platform_.arguments.empty() && !platform_.arguments[0].empty())
      return platform_.arguments[0].substr(0, kArgumentWidth);
    for (;;) {
      (void)writeFormatted(console_, kNameMissing, {});
      (void)writeFormatted(console_, kUnitQuestion, {std::int32_t{kDeckUnit}});
      std::optional<std::string> reply = console_.readReply(kQuestionReplyWidth);
      if (!reply) return Failure::file(FailureCode::F6501, Statement::Read, kConsoleInputName);
      name = trimBlanks(*reply);
      if (!name.empty()) return name;
    }
  }

  Status runSpeeds(const SpeedRange& range, ResistanceModel& model) {
    scratch_->startSpeedRange();
    const bool analysePropeller = deck_.IJ != 1;
    for (double Vms = range.VmsFirst; range.admits(Vms); Vms = range.next(Vms)) {
      SpeedResult r;
      const ResistanceAtSpeed resistance = model.evaluate(Vms);
      r.Fn = resistance.Fn;
      r.CF = resistance.CF;
      r.CPV = resistance.CPV;
      r.CAPP = resistance.CAPP;
      r.CA = resistance.CA;
      r.CPB = resistance.CPB;
      r.CPT = resistance.CPT;
      r.CW = resistance.CW;
      r.CT = resistance.CT;

      r.w = wakeFraction(factors_, hull_, deck_, resistance.CV);
      r.t = factors_.t;
      r.etaR = factors_.etaR;

      const SpeedInputs inputs{Vms, r.CT, r.w, r.t, r.etaR, hull_.S};
      solveOperatingPoint(inputs, deck_, fits_, correction_, r);
      if (analysePropeller) applyCavitationCorrection(Vms, deck_, r);
      computePowers(inputs, deck_, r);

      r.V = Vms / knot;
      r.Nk = r.N * r.kn;
      r.PDk = r.PD * r.kp;
      if (Status s = scratch_->append(r)) return s;
    }
    return scratch_->finishSpeedRange();
  }

  int endNormally() {
    Status closing;
    if (scratch_) closing = scratch_->close();
    if (closing) return endOnFailure(*closing);
    console_.endOpenLine();
    platform_.standardOut.write(kClosingLine.data(), kClosingLine.size());
    deckFile_.reset();
    if (report_) {
      if (Status s = report_->close()) return endOnFailure(*s);
    }
    return 0;
  }

  int endOnFailure(const Failure& failure) {
    if (scratch_) (void)scratch_->close();
    if (report_) (void)report_->close();
    deckFile_.reset();
    std::string report = failureReport(failure);
    platform_.errorOut.write(report.data(), report.size());
    return exitStatusOf(failure.code);
  }

  Platform& platform_;
  Console console_;
  std::string deckName_;
  std::unique_ptr<ByteSource> deckFile_;
  std::unique_ptr<SpeedResultFile> scratch_;
  std::unique_ptr<ReportWriter> report_;

  InputDeck deck_;
  HullForm hull_;
  OpenWaterFits fits_;
  ScaleCorrection correction_;
  PropulsionFactors factors_;
};

}  // namespace

void installRunFaultHandling() {
  setMathFaultHandler(onMathFault);
  enableFloatingPointTraps();
}

int runProgram(Platform& platform) {
  Run run(platform);
  return run.execute();
}

}  // namespace zevivad
