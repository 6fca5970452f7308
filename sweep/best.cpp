/*
 * Finds the variant with the least or greatest value of one result at one speed. parseBest turns
 * the option's text into a request, and BestVariant is then given one variant at a time through
 * consider, keeping only the leader and the counts of those passed over, which summary puts into
 * words. bestOfTables gathers the rows of each variant from CSV files and hands them to the same
 * consider, so its caller asks for the summary afterwards.
 */
#include "sweep/best.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "calculation/speed_result.h"
#include "companion/results_table.h"
#include "deck/speed_range.h"

namespace zevivad {
namespace {

// Splits at each comma and knows no quoting; "a,,b" gives three cells, an empty line one empty
// cell. The cells are views into the line and last only as long as its text is unchanged.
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
  // An unknown symbol leaves the field as it began, and the test below refuses a negative one.
  for (int k = 0; k < kSpeedResultFields; ++k)
    if (rest.substr(0, at) == kSpeedResultFieldInfo[k].symbol) r.at.field = k;
  char* end = nullptr;
  r.at.knots = std::strtod(rest.c_str() + at + 1, &end);
  // Refuses a speed with no number ("PDk@") and one with text after it ("PDk@24x").
  if (r.at.field < 0 || end == rest.c_str() + at + 1 || *end != '\0') return std::nullopt;
  return r;
}

void BestVariant::consider(std::int64_t variant, std::string_view status, std::string_view warnings,
                           std::optional<double> value, const std::string& values) {
  // The status is tested first, so a variant that failed and also has warnings is counted once,
  // and the two counts can be added in the summary.
  if (status != "ok") {
    ++notOk_;
    return;
  }
  if (!warnings.empty()) {
    ++warned_;
    return;
  }
  // A variant without the speed is neither ranked nor counted.
  if (!value) return;
  // The comparison is strict: of equal values the variant considered first stays.
  const bool better = variant_ < 0 || (request_.greatest ? *value > value_ : *value < value_);
  if (better) variant_ = variant, value_ = *value, values_ = values;
}

std::string BestVariant::summary(const char* program) const {
  const SpeedResultField& field = kSpeedResultFieldInfo[request_.at.field];
  char line[1024];
  std::string out;
  if (variant_ < 0) {
    std::snprintf(line, sizeof line, "%s: no variant that ran through without a warning has %s at %.10g kn\n",
                  program, field.symbol, request_.at.knots);
  } else {
    const std::string unit = std::string(field.unit) == "-" ? "" : std::string(" ") + field.unit;
    // Variants are numbered from 0 inside and from 1 in the tables, so 6 is printed as 7.
    std::snprintf(line, sizeof line, "%s: %s %s at %.10g kn: variant %lld (%s), %.10g%s\n", program,
                  request_.greatest ? "greatest" : "least", field.symbol, request_.at.knots,
                  static_cast<long long>(variant_ + 1), values_.c_str(), value_, unit.c_str());
  }
  out += line;
  if (notOk_ + warned_ > 0) {
    std::snprintf(line, sizeof line, "%s: --best passed over %lld variants: %lld not ok, %lld with warnings\n",
                  program, static_cast<long long>(notOk_ + warned_), static_cast<long long>(notOk_),
                  static_cast<long long>(warned_));
    out += line;
  }
  return out;
}

// Nothing returned means success. On a message, best may already hold variants of the tables read
// before.
std::optional<std::string> bestOfTables(const std::vector<std::string>& paths, BestVariant& best) {
  // The header and its column numbers outlive each file, so a shard without a header is read by
  // those of the table before it; the order of the paths matters.
  std::vector<std::string> header;
  std::size_t status = 0;
  const std::string valueColumn = resultsColumnName(best.request().at.field);
  std::size_t speedColumn = 0, value = 0;
  for (const std::string& path : paths) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "cannot read the table " + path;
    std::string line;
    // The rows of one variant come together; its value at the speed is
    // considered once they are all read.
    std::int64_t current = -1;
    // Copies, not views: the next getline overwrites the line that the cells point into.
    std::string currentStatus, currentWarnings, currentValues;
    std::optional<double> currentValue;
    auto flush = [&] {
      if (current >= 0) best.consider(current, currentStatus, currentWarnings, currentValue, currentValues);
      current = -1;
      currentValue.reset();
    };
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const auto cells = columns(line);
      if (!cells.empty() && cells[0] == "variant") {
        header.assign(cells.begin(), cells.end());
        status = 0;
        for (std::size_t k = 0; k < header.size(); ++k) {
          if (header[k] == "status") status = k;
          if (header[k] == "V_kn") speedColumn = k;
          if (header[k] == valueColumn) value = k;
        }
        // 0 can stand for "not found", as column 0 is the variant's number.
        if (status == 0 || speedColumn == 0 || value == 0 || status + 1 >= header.size() ||
            header[status + 1] != "warnings")
          return "the table " + path + " is not one zevivad-sweep writes";
        continue;
      }
      if (line.empty()) continue;
      if (header.empty()) return "the table " + path + " has no header line before its rows";
      if (cells.size() != header.size()) return "a row of " + path + " has not the header's columns";
      const std::int64_t variant = std::strtoll(std::string(cells[0]).c_str(), nullptr, 10) - 1;
      if (variant != current) {
        flush();
        current = variant;
        currentStatus = cells[status];
        currentWarnings = cells[status + 1];
        currentValues.clear();
        // The parameters are the columns between the variant and the status: variant,B,P,status
        // has status = 3, so columns 1 and 2 give "B = 31, P = 5.1".
        for (std::size_t k = 1; k < status; ++k) {
          if (k > 1) currentValues += ", ";
          currentValues += header[k] + " = " + std::string(cells[k]);
        }
      }
      // A row with an empty speed has no value to offer, but its variant still reaches consider
      // with its status.
      if (!cells[speedColumn].empty() &&
          sameKnots(std::strtod(std::string(cells[speedColumn]).c_str(), nullptr), best.request().at.knots)) {
        const double x = std::strtod(std::string(cells[value]).c_str(), nullptr);
        // Should several rows match the speed, the best of them counts: for the least, 5200 and
        // then 5100 leave 5100.
        if (!currentValue || (best.request().greatest ? x > *currentValue : x < *currentValue)) currentValue = x;
      }
    }
    // The last variant has no row after it to set this off. It also clears current, so the next
    // table starts a variant of its own.
    flush();
  }
  if (header.empty()) return std::string("no table has a header line");
  return std::nullopt;
}

}  // namespace zevivad
