#pragma once
// A study's table in its two forms: the CSV that zevivad-sweep writes by
// default, and the binary form for programs (--format binary, the Python
// module), written, read and put together here alone.
//
// The binary form: the CSV's header line; a record a row: the parameters'
// values and the 27 results (doubles, the results as the CSV's texts read
// back, NaN for an empty column), then the variant, the status and the
// warnings (int64, the last two indexes into the texts), so that the
// doubles of all records make one matrix; the texts (an int64 count, then
// each as an int64 length and its bytes); last the count of records and
// the offset of the texts (int64 each). Numbers in the machine's byte
// order, which is the reader's: the table is made and read on one machine.
//
//   csvHeader(B=31,32)  -> "variant,B,status,warnings,V_kn,...,PDk_kW\n"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calculation/speed_result.h"
#include "cli/output.h"
#include "sweep/study.h"

namespace zevivad {

// The table's header line, with its line end.
std::string csvHeader(const Study& study);

// The binary table written as the variants' rows come, in variant order.
class BinaryTable {
 public:
  explicit BinaryTable(const Study& study);

  // Rows of variant v (from 0): lines holds whole rows of the 27 results as
  // doubles, or the part of one that the next call completes.
  void rows(Output& out, std::int64_t v, std::string_view lines, std::string_view status, std::string_view warnings);
  // The texts and the trailer, after the last row.
  void finish(Output& out);

 private:
  static constexpr std::size_t kRow = kSpeedResultFields * sizeof(double);
  template <class T>
  void put(Output& out, T x);
  double number(std::size_t k, std::size_t i);
  std::int64_t id(std::string_view text);
  std::int64_t lookUp(std::string_view text);

  const Study& study_;
  std::string carry_;
  std::int64_t variant_ = -1;
  std::vector<double> values_;
  std::vector<std::vector<double>> numbers_;
  std::vector<std::string> texts_;
  std::map<std::string, std::int64_t> ids_;
  std::int64_t lastIds_[2] = {-1, -1};
  std::string record_;
  std::int64_t records_ = 0;
  std::int64_t bytes_ = 0;
};

// Where a binary table's parts lie, read from its header and trailer and
// checked to hold together.
struct SweepTableLayout {
  std::vector<std::string> columns;  // the header's names, variant first
  std::size_t parameters = 0;        // the parameters' columns, after variant
  std::int64_t records = 0;
  std::size_t start = 0;        // the first record's offset, after the header line
  std::size_t width = 0;        // the values of a record: its doubles, then 3 integers
  std::vector<std::string> texts;  // the statuses and warnings the records index
};

// The layout of a whole table, or why data is none (a table cut short, a
// text or an index out of its bounds).
std::optional<SweepTableLayout> readSweepTable(std::string_view data, std::string* error);

// Tables of the same study's shards, in their order, as the one table the
// whole study writes: the same header, the records one after another,
// their texts taken once; or why they do not go together.
std::optional<std::string> joinSweepTables(const std::vector<std::string_view>& tables, std::string* error);

}  // namespace zevivad
