#pragma once
// The tables zevivad-export writes, each one table of one kind:
//   speeds        one row per speed, the 27 results of the scratch file;
//   fits          one row per diagram point: the measured point, the fitted
//                 model values and the full-scale values at its Jo;
//   coefficients  one row per power of the three fitted polynomials.
// CSV (RFC 4180, LF line ends, a header row) or one JSON object.

#include <string>

#include <nlohmann/json.hpp>

#include "calculation/calculation.h"
#include "cli/output.h"
#include "companion/prepared_deck.h"
#include "deck/speed_range.h"

namespace zevivad {

enum class ExportTable { Speeds, Fits, Coefficients };
enum class ExportFormat { Csv, Json };

struct ExportRequest {
  ExportTable table = ExportTable::Speeds;
  ExportFormat format = ExportFormat::Csv;
  std::string deckName;  // as given on the command line
};

// Writes the table of a prepared calculation; the speeds are computed one
// after the other and written as they come, each also told to `also` when
// given (one run, its rows and what else a caller keeps of it).
void writeExport(const ExportRequest& request, const Calculation& calculation, const SpeedRange& range,
                 Output& out, SpeedVisitor* also = nullptr);

// The pieces of the JSON tables, for an answer that holds them with more:
// the speeds table's head ({"deck", "objectTitle", "calculationTitle",
// "units"}), one speed's object by symbol (the values as the scratch file
// holds them), the fits table.
nlohmann::ordered_json speedsHeadJson(const std::string& deckName, const InputDeck& deck);
nlohmann::ordered_json speedJson(const SpeedResult& result);
nlohmann::ordered_json fitsJson(const std::string& deckName, const Calculation& calculation);

}  // namespace zevivad
