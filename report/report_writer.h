#pragma once
// The report "ZEVIVAD.PRT": three pages for a line printer, each beginning
// with a 14-line header whose first line is the page-eject mark "1".
//   page 1  hull data, hull coefficients, propeller data, and the measured
//           open-water diagram against the fitted one;
//   page 2  resistance coefficients (x1000) and propulsion components;
//   page 3  power prediction.
// The per-speed tables are printed from the scratch file, read back from its
// start once per table. Every line ends with CR LF; the first line written
// shortens the file, so an earlier report is replaced as a whole.

#include <memory>

#include "hull/hull_form.h"
#include "propulsion/open_water_fits.h"
#include "files/line_format.h"
#include "report/speed_result_file.h"
#include "files/buffered_file.h"
#include "deck/input_deck.h"

namespace zevivad {

inline constexpr const char* kReportFileName = "ZEVIVAD.PRT";

// Page 1, header included, into any sink: the report writes it to its file.
MaybeFailure writePageOne(RecordSink& sink, const InputDeck& deck, const HullForm& hull, const OpenWaterFits& fits);

// Page 1's values formed as writing it forms them, in the same order,
// nothing edited or written: for a program that computes without writing
// the report, a value that cannot be formed ends it as it ends the
// program's run, at a small part of the cost of writing into nowhere.
void formPageOne(const InputDeck& deck, const HullForm& hull, const OpenWaterFits& fits);

// One row of a per-speed table from its speed's record.
using SpeedRow = MaybeFailure (*)(RecordSink& sink, const SpeedResult& r, EditedFields& memo);

class ReportWriter : private RecordSink {
 public:
  static Result<std::unique_ptr<ReportWriter>> open(FileSystem& files);

  MaybeFailure rewind() { return file_->rewind(); }
  // Pages 1, 2 and 3. The open-water rows come from the fits (none when
  // IJ = 1).
  MaybeFailure writeReport(const InputDeck& deck, const HullForm& hull, const OpenWaterFits& fits,
                           SpeedResultFile& speeds);
  MaybeFailure close() { return file_->close(); }

 private:
  explicit ReportWriter(std::unique_ptr<BufferedFile> file) : file_(std::move(file)) {}
  MaybeFailure record(std::string_view text, bool openEnd) override;

  MaybeFailure writePageHeader(const InputDeck& deck, int page);
  MaybeFailure writePage2(const InputDeck& deck, SpeedResultFile& speeds);
  MaybeFailure writePage3(const InputDeck& deck, SpeedResultFile& speeds);
  // A table: the scratch file read back from where it stands (its start),
  // a row per speed.
  MaybeFailure writeTable(SpeedResultFile& speeds, std::uint32_t fields, SpeedRow row);

  std::unique_ptr<BufferedFile> file_;
};

}  // namespace zevivad
