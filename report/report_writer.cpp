/*
 * Prints the report by pairing fixed formats with values and passing each line to a RecordSink;
 * ReportWriter is its own sink and writes into a buffered file. Page 1 comes straight from the
 * deck, the hull and the fits, while the tables of pages 2 and 3 are read back from the per-speed
 * file, one pass for each table, so that file must stand at its start before a table begins. The
 * first failed read or write is returned up through the page functions and ends the report.
 */
#include "report/report_writer.h"

#include <map>
#include <string>
#include <vector>

#include "numeric/field_editing.h"
#include "numeric/kept_results.h"

namespace zevivad {
namespace {

const LineFormat kPageHeader(
    "'1',6(/),"
    "5X,'PRORACUN KOMPONENATA OTPORA I PROPULZIJE STATISTICKOM METODOM',3X,'str.',I2,/,"
    "5X,'     prema: Zevivadu i Mennenu (1982) i Zevivadu (1984)',2(/),"
    "5X,'Identifikacija objekta       : ',A30,/,"
    "5X,'Identifikacija proracuna     : ',A30,/,"
    "5X,'Ulazni podaci prema datoteci : ',A30,2(/)");

// A page-1 line: 5 blanks, a 42-character label, the value, the unit text.
// Where results are kept, each format is parsed once a thread: a process
// of many runs writes page 1 once a run.
MaybeFailure writeDataLine(RecordSink& sink, const char* label, const char* field, const char* unit,
                           FormatValue value) {
  // The format text is put together from its parts, for example 5X,'Promjer ...',F10.3,' m'. Label
  // and unit stand between apostrophes, so an apostrophe inside one would end the literal early.
  std::string notation = std::string("5X,'") + label + "'," + field;
  if (unit != nullptr) notation += std::string(",'") + unit + "'";
  if (!keepingResults()) return writeFormatted(sink, LineFormat(notation), {value});
  // The whole notation is the key, so lines share a parsed format only when label, field and unit
  // all agree. A map per thread needs no lock.
  thread_local std::map<std::string, LineFormat, std::less<>> parsed;
  auto it = parsed.find(notation);
  if (it == parsed.end()) it = parsed.emplace(notation, LineFormat(notation)).first;
  return writeFormatted(sink, it->second, {value});
}

const LineFormat kHullTitle("5X,'GEOMETRIJSKI PODACI TRUPA'");
const LineFormat kCoefficientTitle("5X,'KOEFICIJENTI TRUPA'");
const LineFormat kPropellerTitle("/,5X,'VIJAK'");
const LineFormat kDiagramTitle("5X,'DIJAGRAM SLOBODNE VOZNJE MODELA VIJKA'");
const LineFormat kDiagramLabels("5X,'   Jo       KTm    10xKQm      etaO      KTpr   10xKQpr'");
const LineFormat kDiagramRow("5X,F5.3,5F10.3");

const LineFormat kResistanceHeading(
    "10X,'K O E F I C I J E N T I   K O M P O N E N ','A T A   O T P O R A',/,"
    "10X,'-------------------------------------------------------------',/,/,"
    "9X,'V',5X,'Fn',5X,'CF',4X,'CPV',3X,'CAPP',6X,'CW',4X,'CPB',4X,'CPT',5X,'CA',6X,'CT',/,"
    "6X,'cvor',7X,3(2X,'x1000'),3X,'x1000',3(2X,'x1000'),3X,'x1000',/");
// Ten values placed by position: V, then Fn, CF, CPV and CAPP, CW in a wider column, CPB, CPT and
// CA, and CT in a wider one again. resistanceRow must pass them in this order.
const LineFormat kResistanceRow("5X,F5.2,4F7.3,F8.3,3F7.3,F8.3");

const LineFormat kPropulsionHeading(
    "3(/),20X,'K O M P O N E N T E   P R O P U L Z I J E',/,"
    "20X,'-----------------------------------------',/,/,"
    "5X,'Vcvor',6X,'w',6X,'t',5X,'jO',5X,'KT',6X,'KQ',4X,'etaO',3X,'etaH',3X,'etaR',3X,'etaD',/");
const LineFormat kPropulsionRow("5X,F5.2,4F7.3,F8.4,1X,4F7.3");

const LineFormat kPowerHeading(
    "12X,'P R O G N O Z A   V I J K U   P R E D A N E   ','S N A G E',/,"
    "12X,'-------------------------------------------------------',/,/,"
    "9X,'V',6X,'RT',7X,'PE',7X,'PD',7X,'N',5X,'kp',6X,'PDk',5X,'kn',6X,'Nk',/,"
    "6X,'cvor',6X,'kN',2(7X,'kW'),3X,'o/min',14X,'kW',10X,'o/min',/");
const LineFormat kPowerRow("5X,F5.2,F8.1,2F9.1,F8.1,F7.3,F9.1,F7.3,F8.1");

MaybeFailure writeHeader(RecordSink& sink, const InputDeck& deck, int page) {
  return writeFormatted(sink, kPageHeader,
                        {std::int32_t{page}, std::string_view(deck.objectTitle),
                         std::string_view(deck.calculationTitle), std::string_view(deck.deckFileName)});
}

// Without a sink the values are only formed, each where its line would be
// written (into volatile places, so that none is left out): editing a
// finite value into a field cannot fault, and a value of the page is
// finite once the run has come this far, so forming them ends where
// writing them would.
MaybeFailure writePageOneBody(RecordSink* sink, const InputDeck& deck, const HullForm& hull,
                              const OpenWaterFits& fits) {
  // Each value is formed just before its line is written, so a value that
  // cannot be formed ends the report right there. A value computed here is
  // formed only while the writes succeed: after a failed write its fault
  // would hide the failure.
  MaybeFailure status;
  volatile double formed = 0;
  volatile std::int32_t counted = 0;
  // The first failed write stays in status and turns the later calls into no-ops, so the lines
  // below need no check of their own unless they compute their argument.
  auto line = [&](const char* label, const char* unit, double value) {
    if (sink == nullptr) formed = value;
    else if (!status) status = writeDataLine(*sink, label, "F10.3", unit, value);
  };
  // The conversion to a whole number runs in both modes, so whatever it does with a value out of
  // range happens at the same point of the page with or without a sink.
  auto count = [&](const char* label, double value) {
    if (sink == nullptr) counted = truncateToInt32(value);
    else if (!status) status = writeDataLine(*sink, label, "I10", nullptr, truncateToInt32(value));
  };
  auto title = [&](const LineFormat& format) {
    if (sink != nullptr && !status) status = writeFormatted(*sink, format, {});
  };

  title(kHullTitle);
  line("Duljina na vodnoj liniji ________________ ", " m", hull.LWL);
  line("Duljina iznedju okomica _________________ ", " m", deck.LPP);
  line("Sirina __________________________________ ", " m", deck.B);
  line("Gaz srednji _____________________________ ", " m", hull.T);
  line("    na pramcu ___________________________ ", " m", deck.TF);
  line("    na krmi _____________________________ ", " m", deck.TA);
  line("Udaljenost tezista istisnine od K.O. ____ ", " m", deck.LCB);
  line("Volumen istisnine _______________________ ", " m3", deck.VOL);
  line("Oplakana povrsina _______________________ ", " m2", hull.S);
  // The argument is worked out before line can look at status, so the check has to stand here. The
  // deck holds metres: 0.00015 prints as 0.150 mm.
  if (!status) line("Hrapavost trupa _________________________ ", " mm", deck.ks * 1000.0);
  line("Poprecna povrsina krmenog transoma ______ ", " m2", deck.AT);
  line("Parametar oblika krme ___________________ ", nullptr, deck.Cstern);
  line("Ulazni kut vodne linije (1/2) ___________ ", " stup.", hull.iE);
  line("Poprecna povrsina pramcanog bulba _______ ", " m2", deck.ABT);
  line("Teziste povrsine bulba iznad osnovice ___ ", " m", hull.hB);
  line("Ukupna povrsina privjesaka ______________ ", " m2", hull.SAPP);
  line("Ukupni faktor privjesaka ________________ ", nullptr, hull.k2eq);
  line("Promjer otvora pramcanog propulzora _____ ", " m", deck.dTH);
  line("Faktor  otpora pramcanog propulzora _____ ", nullptr, deck.CBTO);

  title(kCoefficientTitle);
  line("Koeficijent istisnine, blok _____________ ", nullptr, hull.CB);
  line("                       prizmaticki ______ ", nullptr, hull.CP);
  line("Koeficijent punoce glavnog rebra ________ ", nullptr, hull.CM);
  line("Koeficijent punoce vodne linije _________ ", nullptr, hull.CWP);

  title(kPropellerTitle);
  count("Broj vijaka _____________________________ ", deck.Np);
  count("Broj krila vijka ________________________ ", deck.Z);
  line("Promjer _________________________________ ", " m", deck.D);
  line("Visina osovine iznad osnovice ___________ ", " m", deck.hS);
  // D at zero makes this a division by zero, so it must not be reached after a failed write.
  if (!status) line("Omjer uspona ____________________________ ", nullptr, deck.P / deck.D);
  line("Omjer rasirene povrsine _________________ ", nullptr, deck.AEA0);
  if (!status) line("Hrapavost povrsine vijka ________________ ", " mm", deck.kprop * 1000.0);
  line("Duljina  profila na r/R=0.75 ____________ ", " m", deck.c075);
  if (!status) line("Debljina profila na r/R=0.75 ____________ ", " m", deck.tc075 * deck.c075);

  title(kDiagramTitle);
  title(kDiagramLabels);
  // Leaves before openWaterRow computes anything once a write has failed; without a sink status
  // stays empty and the rows are formed.
  if (status) return status;
  if (deck.IJ != 1) {
    for (int I = 1; I <= deck.IJ; ++I) {
      const OpenWaterRow row = openWaterRow(deck, fits, I);
      if (sink == nullptr) {
        for (double value : {row.Jo, row.KTm, row.KQm10, row.etaO, row.KTpr, row.KQpr10}) formed = value;
        continue;
      }
      if (MaybeFailure s =
              writeFormatted(*sink, kDiagramRow, {row.Jo, row.KTm, row.KQm10, row.etaO, row.KTpr, row.KQpr10}))
        return s;
    }
  }
  return std::nullopt;
}

// The fields each per-speed table prints, for reading back only those.
constexpr std::uint32_t bit(int field) { return std::uint32_t{1} << (field - 1); }
// V, Fn, CF, CPV, CA, CW, CPB, CPT, CAPP, CT
constexpr std::uint32_t kResistanceFields =
    bit(1) | bit(2) | bit(3) | bit(4) | bit(5) | bit(6) | bit(7) | bit(8) | bit(9) | bit(10);
// V, w, t, J, KT, KQ, etaH, etaO, etaR, etaD
constexpr std::uint32_t kPropulsionFields =
    bit(1) | bit(11) | bit(12) | bit(13) | bit(14) | bit(15) | bit(16) | bit(17) | bit(18) | bit(19);
// V, RT, PE, N, PD, kn, Nk, kp, PDk
constexpr std::uint32_t kPowerFields =
    bit(1) | bit(20) | bit(21) | bit(22) | bit(23) | bit(24) | bit(25) | bit(26) | bit(27);

// The coefficients are printed times 1000, so a CF of 0.00152 shows as 1.520. A value added to the
// row must also get its bit in kResistanceFields, since readNext gives 0 for a field not asked
// for.
MaybeFailure resistanceRow(RecordSink& sink, const SpeedResult& r, EditedFields& memo) {
  return writeFormatted(sink, kResistanceRow,
                        {r.V, r.Fn, r.CF * 1000.0, r.CPV * 1000.0, r.CAPP * 1000.0, r.CW * 1000.0, r.CPB * 1000.0,
                         r.CPT * 1000.0, r.CA * 1000.0, r.CT * 1000.0},
                        memo);
}

// etaO is passed ahead of etaH, the other way round from the field list above: the arguments
// follow the heading, not the bit order.
MaybeFailure propulsionRow(RecordSink& sink, const SpeedResult& r, EditedFields& memo) {
  return writeFormatted(sink, kPropulsionRow, {r.V, r.w, r.t, r.J, r.KT, r.KQ, r.etaO, r.etaH, r.etaR, r.etaD},
                        memo);
}

MaybeFailure powerRow(RecordSink& sink, const SpeedResult& r, EditedFields& memo) {
  return writeFormatted(sink, kPowerRow, {r.V, r.RT, r.PE, r.PD, r.N, r.kp, r.PDk, r.kn, r.Nk}, memo);
}

}  // namespace

Result<std::unique_ptr<ReportWriter>> ReportWriter::open(FileSystem& files) {
  auto file = BufferedFile::openOrCreate(files, kReportFileName);
  if (!file.ok()) return file.failure();
  return std::unique_ptr<ReportWriter>(new ReportWriter(std::move(file.value())));
}

// Each formatted line of the report lands here, because the writer passes itself as the sink. The
// open-end flag is ignored: every text gets its CR LF.
MaybeFailure ReportWriter::record(std::string_view text, bool) {
  if (MaybeFailure s = file_->write(text)) return s;
  return file_->write("\r\n");
}

MaybeFailure ReportWriter::writePageHeader(const InputDeck& deck, int page) { return writeHeader(*this, deck, page); }

MaybeFailure writePageOne(RecordSink& sink, const InputDeck& deck, const HullForm& hull, const OpenWaterFits& fits) {
  if (MaybeFailure s = writeHeader(sink, deck, 1)) return s;
  return writePageOneBody(&sink, deck, hull, fits);
}

// Leaves the header out, since it holds only the page number and texts from the deck. The result
// can be dropped: without a sink status is never set, so the body returns nothing.
void formPageOne(const InputDeck& deck, const HullForm& hull, const OpenWaterFits& fits) {
  (void)writePageOneBody(nullptr, deck, hull, fits);
}

// Two tables share this page, each from its own pass. The first pass leaves the file behind the
// last record it read, so without the second rewind the propulsion table would not start at the
// first speed.
MaybeFailure ReportWriter::writePage2(const InputDeck& deck, SpeedResultFile& speeds) {
  if (MaybeFailure s = writePageHeader(deck, 2)) return s;
  if (MaybeFailure s = writeFormatted(*this, kResistanceHeading, {})) return s;
  if (MaybeFailure s = speeds.rewind()) return s;
  if (MaybeFailure s = writeTable(speeds, kResistanceFields, resistanceRow)) return s;
  if (MaybeFailure s = writeFormatted(*this, kPropulsionHeading, {})) return s;
  if (MaybeFailure s = speeds.rewind()) return s;
  return writeTable(speeds, kPropulsionFields, propulsionRow);
}

MaybeFailure ReportWriter::writePage3(const InputDeck& deck, SpeedResultFile& speeds) {
  if (MaybeFailure s = speeds.rewind()) return s;
  if (MaybeFailure s = writePageHeader(deck, 3)) return s;
  if (MaybeFailure s = writeFormatted(*this, kPowerHeading, {})) return s;
  return writeTable(speeds, kPowerFields, powerRow);
}

// The number of rows comes from speedCount, not from the end of the file, so records left by an
// earlier run are not printed and zero speeds give a heading without rows. The memo starts empty
// for each table, as the same place holds another field in the next one.
MaybeFailure ReportWriter::writeTable(SpeedResultFile& speeds, std::uint32_t fields, SpeedRow row) {
  EditedFields memo;  // the rows of a range repeat values at their places
  for (std::int64_t k = 0; k < speeds.speedCount(); ++k) {
    auto read = speeds.readNext(fields);
    if (!read.ok()) return read.failure();
    if (MaybeFailure s = row(*this, read.value(), memo)) return s;
  }
  return std::nullopt;
}

// Expects the speed range to be complete, as pages 2 and 3 print as many rows as were counted. A
// failure can leave earlier pages in the file.
MaybeFailure ReportWriter::writeReport(const InputDeck& deck, const HullForm& hull, const OpenWaterFits& fits,
                                       SpeedResultFile& speeds) {
  if (MaybeFailure s = writePageOne(*this, deck, hull, fits)) return s;
  if (MaybeFailure s = writePage2(deck, speeds)) return s;
  if (MaybeFailure s = writePage3(deck, speeds)) return s;
  return file_->flush();  // a write failure still belongs to the report
}

}  // namespace zevivad
