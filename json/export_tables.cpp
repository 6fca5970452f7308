#include "json/export_tables.h"

#include <nlohmann/json.hpp>

#include "companion/prepared_deck.h"
#include "companion/results_table.h"
#include "companion/text_encoding.h"
#include "numeric/free_number.h"

namespace zevivad {
namespace {

using Json = nlohmann::ordered_json;

Json identification(const std::string& deckName, const InputDeck& deck) {
  Json j;
  // The names and titles are converted here because the resulting object is dumped directly, and
  // the dump needs valid UTF-8.
  j["deck"] = utf8Text(deckName);
  j["objectTitle"] = utf8Text(titleText(deck.objectTitle));
  j["calculationTitle"] = utf8Text(titleText(deck.calculationTitle));
  return j;
}

// The object without its closing brace, so that a list can follow.
std::string openObject(const Json& j) {
  std::string text = j.dump();
  // Drops the closing brace. The caller continues with a comma, so the object must already have at
  // least one member.
  text.pop_back();
  return text;
}

// The speeds as CSV rows, each written as it is computed.
class CsvRows : public SpeedVisitor {
 public:
  // Keeps a reference and a plain pointer without owning either; both must outlive the run, and
  // also may be null.
  CsvRows(Output& out, SpeedVisitor* also) : out_(out), also_(also) {}
  void speedDone(std::int64_t number, const SpeedEvaluation& speed) override {
    // The other visitor is told first, so it has seen the speed before its row is written.
    if (also_) also_->speedDone(number, speed);
    // The buffer is shared by all rows and the values are appended, so without clearing it each
    // row would repeat the earlier ones.
    line_.clear();
    appendResultsCsvValues(line_, speed.result);
    line_ += '\n';
    out_.write(line_);
  }

 private:
  Output& out_;
  SpeedVisitor* also_;
  std::string line_;
};

// The speeds as JSON objects by symbol, the values as the scratch file
// holds them.
class JsonSpeeds : public SpeedVisitor {
 public:
  JsonSpeeds(Output& out, SpeedVisitor* also) : out_(out), also_(also) {}
  void speedDone(std::int64_t number, const SpeedEvaluation& speed) override {
    if (also_) also_->speedDone(number, speed);
    // Relies on speeds being numbered from 1: the first gets no comma and each later one puts a
    // comma before itself, which leaves none trailing.
    if (number > 1) out_.write(",");
    out_.write(speedJson(speed.result).dump());
  }

 private:
  Output& out_;
  SpeedVisitor* also_;
};

// Writes the head, lets the run produce the rows through the visitor, and for JSON closes the list
// afterwards. If the run leaves by an exception, the closing brackets are not written.
void writeSpeeds(const ExportRequest& request, const Calculation& calculation, const SpeedRange& range, Output& out,
                 SpeedVisitor* also) {
  if (request.format == ExportFormat::Csv) {
    out.write(resultsCsvHeader() + "\n");
    CsvRows rows(out, also);
    runAsTheProgram(calculation, range, &rows);
    return;
  }
  // The opened head ends after its last member, so this text adds the list as one more member, and
  // the final "]}" closes both.
  out.write(openObject(speedsHeadJson(request.deckName, calculation.deck())) + ",\"speeds\":[");
  JsonSpeeds speeds(out, also);
  runAsTheProgram(calculation, range, &speeds);
  out.write("]}\n");
}

// The page-1 row of a diagram point and the full-scale values at its Jo.
struct FitsRow {
  OpenWaterRow measured;
  OpenWaterPoint fullScale;
};

FitsRow fitsRow(const Calculation& calculation, int I) {
  FitsRow row;
  row.measured = openWaterRow(calculation.deck(), calculation.fits(), I);
  row.fullScale = openWaterAt(calculation.fits(), calculation.correction(), row.measured.Jo);
  return row;
}

// An IJ of 1 stands for no diagram points, so the loops over points write nothing and the table is
// only its header or an empty list.
int pointCount(const Calculation& calculation) {
  return calculation.deck().IJ == 1 ? 0 : calculation.deck().IJ;
}

void writeFits(const ExportRequest& request, const Calculation& calculation, Output& out) {
  if (request.format == ExportFormat::Csv) {
    out.write("Jo,KTm,KQm10,etaOm,KTpr,KQpr10,KT,KQ10,etaO\n");
    for (int I = 1; I <= pointCount(calculation); ++I) {
      const FitsRow r = fitsRow(calculation, I);
      std::string line;
      const double values[] = {r.measured.Jo,   r.measured.KTm,       r.measured.KQm10,
                               r.measured.etaO, r.measured.KTpr,      r.measured.KQpr10,
                               r.fullScale.KT,  r.fullScale.KQ * 10.0, r.fullScale.etaO};
      for (double v : values) {
        if (!line.empty()) line += ',';
        appendFreeNumber(line, v);
      }
      out.write(line + "\n");
    }
    return;
  }
  out.write(fitsJson(request.deckName, calculation).dump() + "\n");
}

void writeCoefficients(const Calculation& calculation, Output& out) {
  out.write("power,jOfKTJ2,ktOfJ,kqOfJ\n");
  const OpenWaterFits& fits = calculation.fits();
  // Applies the same rule for IJ 1 as the points do, whatever coefficientCount holds. Row i
  // carries the coefficients of the i-th power, row 0 being the constant terms.
  const int M = calculation.deck().IJ == 1 ? 0 : fits.coefficientCount;
  for (int i = 0; i < M; ++i) {
    std::string line = std::to_string(i);
    for (double v : {fits.jOfKTJ2[i], fits.ktOfJ[i], fits.kqOfJ[i]}) {
      line += ',';
      appendFreeNumber(line, v);
    }
    out.write(line + "\n");
  }
}

}  // namespace

Json speedsHeadJson(const std::string& deckName, const InputDeck& deck) {
  Json head = identification(deckName, deck);
  Json units;
  for (const auto& field : kSpeedResultFieldInfo) units[field.symbol] = field.unit;
  head["units"] = units;
  return head;
}

Json speedJson(const SpeedResult& result) {
  // The result goes through storedResult first, so the JSON shows the stored form of the values
  // and not the working ones. valuesInOrder must follow the order of kSpeedResultFieldInfo, as the
  // index k pairs value and symbol.
  const auto values = valuesInOrder(storedResult(result));
  Json object;
  for (int k = 0; k < kSpeedResultFields; ++k) object[kSpeedResultFieldInfo[k].symbol] = values[k];
  return object;
}

Json fitsJson(const std::string& deckName, const Calculation& calculation) {
  Json j = identification(deckName, calculation.deck());
  const int M = calculation.fits().coefficientCount;
  j["fitDegree"] = calculation.deck().IJ == 1 ? 0 : M - 1;
  Json points = Json::array();
  for (int I = 1; I <= pointCount(calculation); ++I) {
    const FitsRow r = fitsRow(calculation, I);
    points.push_back({{"Jo", r.measured.Jo},     {"KTm", r.measured.KTm},       {"KQm10", r.measured.KQm10},
                      {"etaOm", r.measured.etaO}, {"KTpr", r.measured.KTpr},     {"KQpr10", r.measured.KQpr10},
                      {"KT", r.fullScale.KT},     {"KQ10", r.fullScale.KQ * 10.0}, {"etaO", r.fullScale.etaO}});
  }
  j["points"] = points;
  auto coefficients = [&](const auto& table) {
    Json list = Json::array();
    for (int i = 0; i < (calculation.deck().IJ == 1 ? 0 : M); ++i) list.push_back(table[i]);
    return list;
  };
  j["coefficients"] = {{"jOfKTJ2", coefficients(calculation.fits().jOfKTJ2)},
                       {"ktOfJ", coefficients(calculation.fits().ktOfJ)},
                       {"kqOfJ", coefficients(calculation.fits().kqOfJ)}};
  j["deltaKT"] = calculation.correction().deltaKT;
  j["deltaKQ"] = calculation.correction().deltaKQ;
  return j;
}

void writeExport(const ExportRequest& request, const Calculation& calculation, const SpeedRange& range, Output& out,
                 SpeedVisitor* also) {
  // The other tables still need the run, which goes first so that nothing is written before it has
  // returned. Speeds are left out here because writeSpeeds makes its own run, and a second one
  // would report each speed to also twice.
  if (request.table != ExportTable::Speeds) runAsTheProgram(calculation, range, also);
  switch (request.table) {
    case ExportTable::Speeds: writeSpeeds(request, calculation, range, out, also); break;
    case ExportTable::Fits: writeFits(request, calculation, out); break;
    case ExportTable::Coefficients:
      // The JSON of the fits already contains the coefficient lists, so both tables give the same
      // object; only CSV needs a separate layout.
      if (request.format == ExportFormat::Json) writeFits(request, calculation, out);
      else writeCoefficients(calculation, out);
      break;
  }
}

}  // namespace zevivad
