#include "sweep/sweep_table.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "companion/results_table.h"

namespace zevivad {

std::string csvHeader(const Study& study) {
  std::string header = "variant";
  for (const Parameter& p : study.parameters) {
    header += ',';
    header += p.name;
  }
  header += ",status,warnings,";
  header += resultsCsvHeader();
  header += '\n';
  return header;
}

BinaryTable::BinaryTable(const Study& study) : study_(study) {
  for (const Parameter& p : study.parameters) numbers_.emplace_back(p.values.size(), std::nan(""));
}

void BinaryTable::rows(Output& out, std::int64_t v, std::string_view lines, std::string_view status,
                       std::string_view warnings) {
  carry_.append(lines);
  if (carry_.size() < kRow) return;
  if (v != variant_) {
    variant_ = v;
    values_.clear();
    const std::vector<std::size_t> at = study_.valueIndexesOf(v);
    for (std::size_t k = 0; k < at.size(); ++k) values_.push_back(number(k, at[k]));
  }
  const std::int64_t tail[3] = {v + 1, id(status), id(warnings)};
  // A record put together, then written once: the values, the row, the
  // variant's number and its texts' numbers.
  record_.resize(values_.size() * sizeof(double) + kRow + sizeof tail);
  char* const row = record_.data() + values_.size() * sizeof(double);
  std::memcpy(record_.data(), values_.data(), values_.size() * sizeof(double));
  std::memcpy(row + kRow, tail, sizeof tail);
  std::size_t begin = 0;
  for (; begin + kRow <= carry_.size(); begin += kRow) {
    std::memcpy(row, carry_.data() + begin, kRow);
    out.write(record_);
    bytes_ += static_cast<std::int64_t>(record_.size());
    ++records_;
  }
  carry_.erase(0, begin);
}

void BinaryTable::finish(Output& out) {
  const std::int64_t offset = static_cast<std::int64_t>(csvHeader(study_).size()) + bytes_;
  put(out, static_cast<std::int64_t>(texts_.size()));
  for (const std::string& t : texts_) {
    put(out, static_cast<std::int64_t>(t.size()));
    out.write(t);
  }
  put(out, records_);
  put(out, offset);
}

template <class T>
void BinaryTable::put(Output& out, T x) {
  out.write(std::string_view(reinterpret_cast<const char*>(&x), sizeof x));
  bytes_ += sizeof x;
}

// Parameter k's value i as a double, read when first asked for (NaN until
// then: no decimal text reads as NaN).
double BinaryTable::number(std::size_t k, std::size_t i) {
  double& read = numbers_[k][i];
  if (std::isnan(read)) read = std::strtod(study_.parameters[k].values[i].c_str(), nullptr);
  return read;
}

std::int64_t BinaryTable::id(std::string_view text) {
  // Most variants have the status and warnings of the one before.
  for (const std::int64_t last : {lastIds_[0], lastIds_[1]})
    if (last >= 0 && texts_[static_cast<std::size_t>(last)] == text) return last;
  const std::int64_t found = lookUp(text);
  lastIds_[1] = lastIds_[0];
  lastIds_[0] = found;
  return found;
}

std::int64_t BinaryTable::lookUp(std::string_view text) {
  const auto it = ids_.find(std::string(text));
  if (it != ids_.end()) return it->second;
  texts_.emplace_back(text);
  return ids_[std::string(text)] = static_cast<std::int64_t>(texts_.size() - 1);
}

namespace {

std::int64_t integerAt(std::string_view data, std::size_t at) {
  std::int64_t x;
  std::memcpy(&x, data.data() + at, sizeof x);
  return x;
}

std::optional<SweepTableLayout> refused(std::string* error, const std::string& why) {
  *error = "the study's table " + why;
  return std::nullopt;
}

}  // namespace

std::optional<SweepTableLayout> readSweepTable(std::string_view data, std::string* error) {
  constexpr std::size_t kWord = sizeof(std::int64_t);
  const std::size_t newline = data.find('\n');
  if (newline == std::string_view::npos || data.size() < newline + 1 + 3 * kWord)
    return refused(error, "is not whole: it has no header or no end");
  SweepTableLayout t;
  for (std::size_t begin = 0;;) {
    const std::size_t comma = data.find(',', begin);
    if (comma == std::string_view::npos || comma > newline) {
      t.columns.emplace_back(data.substr(begin, newline - begin));
      break;
    }
    t.columns.emplace_back(data.substr(begin, comma - begin));
    begin = comma + 1;
  }
  std::size_t status = 0;
  while (status < t.columns.size() && t.columns[status] != "status") ++status;
  if (status == 0 || status + 2 + kSpeedResultFields != t.columns.size() || t.columns[status + 1] != "warnings")
    return refused(error, "has a header that is not a study's");
  t.parameters = status - 1;
  t.width = t.parameters + kSpeedResultFields + 3;
  t.start = newline + 1;
  t.records = integerAt(data, data.size() - 2 * kWord);
  const std::int64_t offset = integerAt(data, data.size() - kWord);
  const std::size_t recordBytes = t.width * kWord;
  const std::size_t room = data.size() - t.start - 3 * kWord;
  if (t.records < 0 || static_cast<std::uint64_t>(t.records) > room / recordBytes ||
      offset != static_cast<std::int64_t>(t.start + static_cast<std::size_t>(t.records) * recordBytes))
    return refused(error, "is not whole: its records do not end where its texts begin");
  std::size_t at = static_cast<std::size_t>(offset);
  const std::int64_t count = integerAt(data, at);
  at += kWord;
  const std::size_t end = data.size() - 2 * kWord;
  if (count < 0 || static_cast<std::uint64_t>(count) > (end - at) / kWord)
    return refused(error, "is not whole: its texts are cut short");
  for (std::int64_t k = 0; k < count; ++k) {
    const std::int64_t n = at + kWord <= end ? integerAt(data, at) : -1;
    if (n < 0 || static_cast<std::uint64_t>(n) > end - at - kWord) return refused(error, "is not whole: its texts are cut short");
    t.texts.emplace_back(data.substr(at + kWord, static_cast<std::size_t>(n)));
    at += kWord + static_cast<std::size_t>(n);
  }
  if (at != end) return refused(error, "is not whole: its texts do not end at its end");
  for (std::int64_t r = 0; r < t.records; ++r) {
    const std::size_t record = t.start + static_cast<std::size_t>(r) * recordBytes + (t.width - 2) * kWord;
    for (const std::int64_t text : {integerAt(data, record), integerAt(data, record + kWord)})
      if (text < 0 || text >= count) return refused(error, "has a record whose status or warnings are no text of it");
  }
  return t;
}

std::optional<std::string> joinSweepTables(const std::vector<std::string_view>& tables, std::string* error) {
  if (tables.empty()) {
    *error = "there is no table to put together";
    return std::nullopt;
  }
  std::vector<SweepTableLayout> layouts;
  for (std::string_view table : tables) {
    auto layout = readSweepTable(table, error);
    if (!layout) return std::nullopt;
    if (table.substr(0, layout->start) != tables[0].substr(0, tables[0].find('\n') + 1)) {
      *error = "the tables are not of one study: their headers differ";
      return std::nullopt;
    }
    layouts.push_back(std::move(*layout));
  }
  constexpr std::size_t kWord = sizeof(std::int64_t);
  std::string out(tables[0].substr(0, layouts[0].start));
  std::vector<std::string> texts;
  std::map<std::string, std::int64_t> ids;
  std::int64_t records = 0;
  for (std::size_t k = 0; k < tables.size(); ++k) {
    const SweepTableLayout& t = layouts[k];
    std::vector<std::int64_t> idOf;
    for (const std::string& text : t.texts) {
      auto [it, added] = ids.emplace(text, static_cast<std::int64_t>(texts.size()));
      if (added) texts.push_back(text);
      idOf.push_back(it->second);
    }
    const std::size_t recordBytes = t.width * kWord;
    for (std::int64_t r = 0; r < t.records; ++r) {
      const std::size_t begin = out.size();
      out.append(tables[k].substr(t.start + static_cast<std::size_t>(r) * recordBytes, recordBytes));
      for (const std::size_t word : {t.width - 2, t.width - 1}) {
        char* const at = out.data() + begin + word * kWord;
        std::int64_t text;
        std::memcpy(&text, at, kWord);
        text = idOf[static_cast<std::size_t>(text)];
        std::memcpy(at, &text, kWord);
      }
    }
    records += t.records;
  }
  const std::int64_t offset = static_cast<std::int64_t>(out.size());
  auto put = [&](std::int64_t x) { out.append(reinterpret_cast<const char*>(&x), kWord); };
  put(static_cast<std::int64_t>(texts.size()));
  for (const std::string& text : texts) {
    put(static_cast<std::int64_t>(text.size()));
    out += text;
  }
  put(records);
  put(offset);
  return out;
}

}  // namespace zevivad
