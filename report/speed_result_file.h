#pragma once
// The scratch file "ZEVIVAD.TMP" of per-speed results. append writes a
// record as nine 75-character lines of three values in the free number form,
// right-justified in 24 characters with one blank before each (the record's
// first line begins with one blank more); readNext reads the next 27
// blank-separated numbers back to the nearest double and skips the rest of
// the line.
//
// The file is opened unchanged; the first append of the run shortens it at
// its start, so a run without a speed leaves an earlier file as it was.

#include <array>
#include <cstdint>
#include <memory>

#include "files/buffered_file.h"
#include "calculation/speed_result.h"

namespace zevivad {

inline constexpr const char* kScratchFileName = "ZEVIVAD.TMP";

class SpeedResultFile {
 public:
  static Result<std::unique_ptr<SpeedResultFile>> open(FileSystem& files);

  MaybeFailure rewind() { return file_->rewind(); }
  MaybeFailure append(const SpeedResult& result);
  Result<SpeedResult> readNext() { return readNext(kAllFields); }
  // The record with only the fields in wanted (bit k for field k + 1 of the
  // scratch-file order) converted, the others 0. Every number of the record
  // is still read and checked, so a record that cannot be read fails as the
  // whole reading fails.
  Result<SpeedResult> readNext(std::uint32_t wanted);
  static constexpr std::uint32_t kAllFields = (std::uint32_t{1} << kSpeedResultFields) - 1;
  MaybeFailure close() { return file_->close(); }

  // The number of records appended since the speed range was started.
  std::int64_t speedCount() const { return speedCount_; }
  void startSpeedRange() { speedCount_ = 0; }
  // Writes out the records still buffered once the last speed is appended,
  // so a failure to store them is reported before the report is begun.
  MaybeFailure finishSpeedRange() { return file_->flush(); }

 private:
  explicit SpeedResultFile(std::unique_ptr<BufferedFile> file) : file_(std::move(file)) {}
  bool parseRecordText(std::string_view text, std::uint32_t wanted, SpeedResult& result);

  std::unique_ptr<BufferedFile> file_;
  std::int64_t speedCount_ = 0;
  std::string line_;

  // What the last record at each of the 27 places was formed from, and what
  // the last field read there read to. The records of a range repeat many
  // values (t, etaR, CA, kn, kp): a value the same as the last one at its
  // place takes the same text, and the same text reads to the same value,
  // so both are taken from here instead of being formed or read again.
  struct WrittenField {
    std::uint64_t bits = 0;
    bool set = false;
    std::array<char, 24> text{};
  };
  struct ReadField {
    enum class State : unsigned char { None, WellInRange, Value };
    State state = State::None;
    double value = 0;
    std::array<char, 24> text{};
  };
  std::array<WrittenField, kSpeedResultFields> written_{};
  std::array<ReadField, kSpeedResultFields> read_{};
};

// The text append writes for one record, CR LF line ends included.
std::string speedRecordText(const SpeedResult& result);

// The same text appended to out, and the record its text reads back to,
// value for value what readNext gives (a value whose text lies beyond the
// range of a double, which ends the program's run there, is kept as it
// is).
SpeedResult appendSpeedRecordReadBack(std::string& out, const SpeedResult& result);

}  // namespace zevivad
