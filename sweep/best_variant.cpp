#include "sweep/best_variant.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "calculation/speed_result.h"
#include "companion/results_table.h"
#include "companion/shown_number.h"
#include "deck/speed_range.h"

namespace zevivad {
namespace {

std::vector<std::string_view> columns(std::string_view line) {
  std::vector<std::string_view> out;
  for (std::size_t begin = 0;;) {
    const std::size_t comma = line.find(',', begin);
    out.push_back(line.substr(begin, comma == std::string_view::npos ? std::string_view::npos : comma - begin));
    if (comma == std::string_view::npos) return out;
    begin = comma + 1;
  }
}

}  // namespace

std::optional<BestRequest> parseBest(const std::string& text) {
  BestRequest r;
  r.text = text;
  std::string rest = text;
  if (rest.rfind("max:", 0) == 0) {
    r.greatest = true;
    rest.erase(0, 4);
  } else if (rest.rfind("min:", 0) == 0) {
    rest.erase(0, 4);
  }
  const std::size_t at = rest.find('@');
  if (at == std::string::npos) return std::nullopt;
  for (int k = 0; k < kSpeedResultFields; ++k)
    if (rest.substr(0, at) == kSpeedResultFieldInfo[k].symbol) r.at.field = k;
  char* end = nullptr;
  r.at.knots = std::strtod(rest.c_str() + at + 1, &end);
  if (r.at.field < 0 || end == rest.c_str() + at + 1 || *end != '\0') return std::nullopt;
  return r;
}

std::string bestRequestMistake(const std::string& text) {
  return "--best takes QTY@V or max:QTY@V, QTY a result such as PDk, not '" + text + "'";
}

void BestVariant::consider(std::int64_t variant, std::string_view status, std::string_view warnings,
                           std::optional<double> value, const std::string& values) {
  if (keepEach_) each_.push_back({variant, value});
  if (status != "ok") {
    ++notOk_;
    return;
  }
  if (!warnings.empty()) {
    ++warned_;
    return;
  }
  if (!value) return;
  const bool better = variant_ < 0 || (request_.greatest ? *value > value_ : *value < value_);
  if (better) variant_ = variant, value_ = *value, values_ = values;
}

std::optional<std::string> bestSpeedMistake(const BestRequest& request, const InputDeck& completedBase,
                                            std::int64_t maxSpeeds) {
  const SpeedRange range = speedRangeOf(completedBase);
  if (!range.neverEnds() && rangeHasSpeed(range, request.at.knots, maxSpeeds)) return std::nullopt;
  return "--best " + request.text + ": " + shownNumber(request.at.knots) + " kn is not a speed of the deck's range";
}

std::string BestVariant::summary(const char* program) const {
  const SpeedResultField& field = kSpeedResultFieldInfo[request_.at.field];
  char line[1024];
  std::string out;
  if (variant_ < 0) {
    std::snprintf(line, sizeof line, "%s: no variant that ran through without a warning has %s at %.10g kn\n", program,
                  field.symbol, request_.at.knots);
  } else {
    const std::string unit = std::string(field.unit) == "-" ? "" : std::string(" ") + field.unit;
    std::snprintf(line, sizeof line, "%s: %s %s at %.10g kn: variant %lld (%s), %.10g%s\n", program,
                  request_.greatest ? "greatest" : "least", field.symbol, request_.at.knots,
                  static_cast<long long>(variant_ + 1), values_.c_str(), value_, unit.c_str());
  }
  out += line;
  if (notOk_ + warned_ > 0) {
    std::snprintf(line, sizeof line, "%s: --best passed over %lld variants: %lld not ok, %lld with warnings\n", program,
                  static_cast<long long>(notOk_ + warned_), static_cast<long long>(notOk_),
                  static_cast<long long>(warned_));
    out += line;
  }
  return out;
}

void BestVariant::considerRow(std::int64_t variant, std::string_view status, std::string_view warnings,
                              std::optional<double> knots, double value, const std::string& values) {
  if (variant != rowsOf_) {
    finishRows();
    rowsOf_ = variant;
    rowsStatus_ = status;
    rowsWarnings_ = warnings;
    rowsValues_ = values;
  }
  if (knots && sameKnots(*knots, request_.at.knots)) {
    if (!rowsValue_ || (request_.greatest ? value > *rowsValue_ : value < *rowsValue_)) rowsValue_ = value;
  }
}

void BestVariant::finishRows() {
  if (rowsOf_ >= 0) consider(rowsOf_, rowsStatus_, rowsWarnings_, rowsValue_, rowsValues_);
  rowsOf_ = -1;
  rowsValue_.reset();
}

std::optional<std::string> BestOfCsv::line(std::string_view text, const std::string& where) {
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  const auto cells = columns(text);
  if (!cells.empty() && cells[0] == "variant") {
    header_.assign(cells.begin(), cells.end());
    const std::string valueColumn = resultsColumnName(best_.request().at.field);
    status_ = speed_ = value_ = 0;
    for (std::size_t k = 0; k < header_.size(); ++k) {
      if (header_[k] == "status") status_ = k;
      if (header_[k] == "V_kn") speed_ = k;
      if (header_[k] == valueColumn) value_ = k;
    }
    if (status_ == 0 || speed_ == 0 || value_ == 0 || status_ + 1 >= header_.size() ||
        header_[status_ + 1] != "warnings")
      return "the table " + where + " is not one zevivad-sweep writes";
    return std::nullopt;
  }
  if (text.empty()) return std::nullopt;
  if (header_.empty()) return "the table " + where + " has no header line before its rows";
  if (cells.size() != header_.size()) return "a row of " + where + " has not the header's columns";
  // The parameters' values are the same in every row of a variant: formed
  // at its first.
  const std::int64_t variant = std::strtoll(std::string(cells[0]).c_str(), nullptr, 10) - 1;
  std::string values;
  if (variant != lastVariant_) {
    lastVariant_ = variant;
    for (std::size_t k = 1; k < status_; ++k) {
      if (k > 1) values += ", ";
      values += header_[k] + " = " + std::string(cells[k]);
    }
  }
  std::optional<double> knots;
  if (!cells[speed_].empty()) knots = std::strtod(std::string(cells[speed_]).c_str(), nullptr);
  best_.considerRow(variant, cells[status_], cells[status_ + 1], knots,
                    std::strtod(std::string(cells[value_]).c_str(), nullptr), values);
  return std::nullopt;
}

std::optional<std::string> BestOfCsv::finish() {
  best_.finishRows();
  if (header_.empty()) return std::string("no table has a header line");
  return std::nullopt;
}

std::optional<std::string> bestOfTables(const std::vector<std::string>& paths, BestVariant& best) {
  BestOfCsv table(best);
  for (const std::string& path : paths) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "cannot read the table " + path;
    std::string line;
    while (std::getline(in, line))
      if (auto error = table.line(line, path)) return error;
  }
  return table.finish();
}

}  // namespace zevivad
