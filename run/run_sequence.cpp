/*
 * Carries a run from the question for the deck's name to the exit status. Run opens the deck, the
 * scratch file and the report, reads the deck, stores the results of each speed in the scratch
 * file and then prints the report from it. A step that fails returns its failure to execute, which
 * closes the files and reports it, while a refused deck gives its message and takes the normal
 * end. A math fault leaves this path: the installed handler reports it and ends the process on the
 * spot.
 */
#include "run/run_sequence.h"

#include <unistd.h>

#include <memory>
#include <optional>
#include <string>

#include "calculation/calculation.h"
#include "deck/input_deck.h"
#include "deck/record_reader.h"
#include "deck/speed_range.h"
#include "files/console.h"
#include "numeric/floating_point.h"
#include "report/report_writer.h"
#include "report/speed_result_file.h"

namespace zevivad {
namespace {

const LineFormat kPrompt("' Datoteka: ',\\");
const LineFormat kNameMissing("' File name missing or blank - please enter file name'");
const LineFormat kUnitQuestion("' UNIT ',I1,'? ',\\");
// A console text as a format of one literal.
LineFormat consoleText(const char* text) { return LineFormat(std::string("'") + text + "'"); }

const LineFormat kTooFewPointsMessage = consoleText(deckErrorMessage({DeckError::Kind::TooFewPoints}));
const LineFormat kTooManyPointsMessage = consoleText(deckErrorMessage({DeckError::Kind::TooManyPoints}));
const LineFormat kDiagramMessage = consoleText(kFailedFitMessage);
const LineFormat kStepMessage = consoleText(kNeverEndingRangeMessage);
constexpr std::string_view kClosingLine = "Stop - Program terminated.\r\n";
constexpr const char* kConsoleInputName = "stdin";

constexpr int kDeckUnit = 1;
// As wide as the A30 field in which the page header prints the typed name.
constexpr int kReplyWidth = 30;
constexpr int kQuestionReplyWidth = 81;
constexpr std::size_t kArgumentWidth = 80;

// Strips blanks at both ends only: "  deck 1.dat " gives "deck 1.dat", and a string of nothing but
// blanks gives an empty one. Tabs stay.
std::string trimBlanks(const std::string& s) {
  std::size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return std::string();
  std::size_t last = s.find_last_not_of(' ');
  return s.substr(first, last - first + 1);
}

void onMathFault(MathFault fault, const char* function) {
  char report[256];
  std::size_t n = formatFailureReport(Failure::math(fault, function), report, sizeof report);
  // _exit below runs no destructors, so what the buffered files still hold has to go out first.
  BufferedFile::flushAllForTermination();
  (void)!::write(2, report, n);
  _exit(exitStatusOf(Failure::math(fault, function).code));
}

class Run {
 public:
  Run(Platform& platform, RunWatcher* watcher)
      : platform_(platform), watcher_(watcher), consoleIn_(platform.consoleIn), console_(platform.standardOut) {}

  int execute() {
    MaybeFailure failure = runToEnd();
    if (failure) return endOnFailure(*failure);
    return endNormally();
  }

  const RunEnd& end() const { return end_; }

 private:
  // Returns the failure that ends the run, or nothing for every end that
  // goes through the end of the run (the bad-deck ends included).
  MaybeFailure runToEnd() {
    (void)writeFormatted(console_, kPrompt, {});
    std::optional<std::string> reply = readReply(kReplyWidth);
    // The end of the input at the first question counts as a blank reply, so a run without typed
    // input can still take the deck from the argument.
    const std::string deckFileName = reply ? *reply : std::string(kReplyWidth, ' ');

    auto name = deckName(deckFileName);
    if (!name.ok()) return name.failure();
    deckName_ = name.value();
    OpenError openError{};
    deckFile_ = platform_.files.openForReading(deckName_, &openError);
    if (!deckFile_) {
      return Failure::open(openError, deckName_);
    }

    // The deck is never written over: a deck that is this directory's
    // scratch file or report (by any name or link) ends the run before
    // either is opened.
    for (const char* output : {kScratchFileName, kReportFileName})
      if (platform_.files.sameFile(deckName_, output))
        return Failure::file(FailureCode::F6417, Statement::Open, output);

    // Both outputs are opened before the deck is read, so one that cannot be opened ends the run
    // before any calculation.
    auto scratch = SpeedResultFile::open(platform_.files);
    if (!scratch.ok()) return scratch.failure();
    scratch_ = std::move(scratch.value());
    auto report = ReportWriter::open(platform_.files);
    if (!report.ok()) return report.failure();
    report_ = std::move(report.value());

    RecordReader cards(*deckFile_);  // positioned at the start of the deck
    if (MaybeFailure s = scratch_->rewind()) return s;
    if (MaybeFailure s = report_->rewind()) return s;

    DeckReadResult read = readInputDeck(cards, deckName_);
    if (auto* error = std::get_if<DeckError>(&read)) {
      (void)writeFormatted(console_,
                           error->kind == DeckError::Kind::TooFewPoints ? kTooFewPointsMessage
                                                                        : kTooManyPointsMessage,
                           {});
      refused(RunEnd::Kind::PointCount, deckErrorMessage(*error));
      return std::nullopt;
    }
    if (auto* f = std::get_if<Failure>(&read)) return *f;
    InputDeck deck = std::get<InputDeck>(std::move(read));
    // The header shows the reply as typed, not the name resolved from it: a deck taken from the
    // argument leaves that field blank.
    deck.deckFileName = deckFileName;
    completeInputDeck(deck);

    const SpeedRange range = speedRangeOf(deck);
    // Must come before runSpeeds, whose loop, short of a failure, stops only when the range no
    // longer admits a speed.
    if (range.neverEnds()) {
      (void)writeFormatted(console_, kStepMessage, {});
      refused(RunEnd::Kind::NeverEndingRange, kNeverEndingRangeMessage);
      return std::nullopt;
    }

    // Kept in a member, so the reference given to the watcher stays good after this function
    // returns.
    Calculation& calculation = calculation_.emplace(deck);
    if (calculation.prepare(watcher_)) {
      (void)writeFormatted(console_, kDiagramMessage, {});
      refused(RunEnd::Kind::FailedFit, kFailedFitMessage);
      return std::nullopt;
    }
    if (watcher_) watcher_->prepared(calculation);
    if (MaybeFailure s = runSpeeds(range, calculation)) return s;
    if (MaybeFailure s = report_->writeReport(calculation.deck(), calculation.hull(), calculation.fits(), *scratch_))
      return s;
    return std::nullopt;
  }

  // One reply line read as a text field of width columns (Aw); nothing at
  // the end of the input.
  std::optional<std::string> readReply(int width) {
    console_.replyTyped();
    if (!consoleIn_.beginRecord()) return std::nullopt;
    std::string reply = consoleIn_.readTextField(width);
    consoleIn_.endRecord();
    return reply;
  }

  // Tries the typed name, then the first argument cut to 80 characters, then asks until a reply is
  // not blank. The end of the input during that asking is a failure, as the loop would otherwise
  // never stop.
  Result<std::string> deckName(const std::string& typed) {
    std::string name = trimBlanks(typed);
    if (!name.empty()) return name;
    if (!platform_.arguments.empty() && !platform_.arguments[0].empty())
      return platform_.arguments[0].substr(0, kArgumentWidth);
    for (;;) {
      (void)writeFormatted(console_, kNameMissing, {});
      (void)writeFormatted(console_, kUnitQuestion, {std::int32_t{kDeckUnit}});
      std::optional<std::string> reply = readReply(kQuestionReplyWidth);
      if (!reply) return Failure::file(FailureCode::F6501, Statement::Read, kConsoleInputName);
      name = trimBlanks(*reply);
      if (!name.empty()) return name;
    }
  }

  // Restarts the count from which the report takes its number of rows. The watcher hears of a
  // speed only after its record was accepted.
  MaybeFailure runSpeeds(const SpeedRange& range, const Calculation& calculation) {
    scratch_->startSpeedRange();
    for (double Vms = range.VmsFirst; range.admits(Vms); Vms = range.next(Vms)) {
      const SpeedEvaluation speed = calculation.evaluate(Vms);
      if (MaybeFailure s = scratch_->append(speed.result)) return s;
      if (watcher_) watcher_->speedDone(speed);
    }
    return scratch_->finishSpeedRange();
  }

  // The order shows outside: a scratch file that fails to close suppresses the closing line, while
  // a report that fails to close is reported after it.
  int endNormally() {
    MaybeFailure closing;
    if (scratch_) closing = scratch_->close();
    if (closing) return endOnFailure(*closing);
    console_.endOpenLine();
    platform_.standardOut.write(kClosingLine.data(), kClosingLine.size());
    deckFile_.reset();
    if (report_) {
      if (MaybeFailure s = report_->close()) return endOnFailure(*s);
    }
    return 0;
  }

  // The message without its first blank, the line control of the console.
  void refused(RunEnd::Kind kind, const char* message) {
    end_.kind = kind;
    // The pointer is kept, not the text, so message must outlive the RunEnd handed to the caller.
    end_.message = message[0] == ' ' ? message + 1 : message;
  }

  // The scratch file and the report may still be unopened here, hence the tests. Failures of these
  // closes are dropped, so the failure passed in is the one reported.
  int endOnFailure(const Failure& failure) {
    end_ = {RunEnd::Kind::Failure, nullptr, failure.code};
    if (scratch_) (void)scratch_->close();
    if (report_) (void)report_->close();
    deckFile_.reset();
    std::string report = failureReport(failure);
    platform_.errorOut.write(report.data(), report.size());
    return exitStatusOf(failure.code);
  }

  Platform& platform_;
  RunWatcher* watcher_;
  RecordReader consoleIn_;
  Console console_;
  std::string deckName_;
  std::unique_ptr<ByteSource> deckFile_;
  std::unique_ptr<SpeedResultFile> scratch_;
  std::unique_ptr<ReportWriter> report_;

  std::optional<Calculation> calculation_;
  RunEnd end_;
};

}  // namespace

// The handler is in place before the traps are enabled, so the first trap already finds it.
void installRunFaultHandling() {
  setMathFaultHandler(onMathFault);
  enableFloatingPointTraps();
}

const char* runEndName(RunEnd::Kind kind) {
  switch (kind) {
    case RunEnd::Kind::Through: return "through";
    case RunEnd::Kind::PointCount: return "point-count";
    case RunEnd::Kind::NeverEndingRange: return "never-ending-range";
    case RunEnd::Kind::FailedFit: return "failed-fit";
    case RunEnd::Kind::Failure: break;
  }
  return "failure";
}

// A refused deck that closes without failure also gives status 0, so a caller that must tell it
// from a full run has to pass end, which may otherwise be null.
int runProgram(Platform& platform, RunEnd* end, RunWatcher* watcher) {
  Run run(platform, watcher);
  const int status = run.execute();
  if (end) *end = run.end();
  return status;
}

}  // namespace zevivad
