#pragma once
// A study: the base deck and the parameters, whose product is the variants,
// numbered from 1 with the last parameter varying fastest.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sweep/base_deck.h"
#include "sweep/parameters.h"

namespace zevivad {

// The most speeds a study's variant computes when --max-speeds does not say
// otherwise, and the most a deck of zevivad-serve's page may have: a longer
// range is refused before it is run.
inline constexpr std::int64_t kDefaultMaxSpeeds = 10000;

struct Study;

// The study of a base deck over the parameters' texts ("B=31:33:0.5",
// "xB=0.95,1.05"), or nothing and *error the message why it cannot be: a
// parameter that cannot be read, one the study refuses (addParameter), a
// scaled field that does not fit (scaledFieldsFit).
std::optional<Study> makeStudy(BaseDeck base, const std::vector<std::string>& parameters, std::string* error);

// The base deck with fields set as zevivad-sweep writes a variant, each
// setting NAME=value of one value, the scales among them; or nothing and
// *error: the study's message, or "P takes one value" for a list or range.
//   deckWithSettings(base, {"B=33.5", "PD=0.9"}, &e) -> the variant's deck
std::optional<std::string> deckWithSettings(BaseDeck base, const std::vector<std::string>& settings,
                                            std::string* error);

struct Study {
  BaseDeck base;
  std::string deckName;  // as given
  std::string deckStem;  // for the variant decks' names
  std::vector<Parameter> parameters;
  std::int64_t variants = 1;  // the product of the parameters' counts
  // --diagram bseries: each variant's K7 to K9 made from its own Z, AE/A0
  // and P/D as the B-series gives them.
  bool bseries = false;
  int bseriesPoints = 13;

  // Adds a parameter after those given, multiplying the variants (from 1);
  // the message why it cannot be: a field set by two parameters, a scale or
  // PD given twice, a plain value the field cannot hold, or more than 2^40
  // variants. The scales may share the fields that follow from more than
  // one of them (AW, VOL, AM, ...), whose factors multiply.
  std::optional<std::string> addParameter(Parameter p);
  // The parameter values of variant v (from 0), one per parameter, and
  // where each is in its parameter's values.
  std::vector<std::string> valuesOf(std::int64_t v) const;
  std::vector<std::size_t> valueIndexesOf(std::int64_t v) const;
  // The variant's deck; nothing, with the reason in *status, for a variant
  // whose diagram the B-series cannot give ("bseries-range").
  std::optional<std::string> deckOf(std::int64_t v, std::string* status = nullptr) const;
  // The fields variant v sets and their texts: the plain parameters'
  // values, and each field a scale multiplies by the product of its
  // factors (a field whose factors make 1, or whose base value is 0, is
  // left as it is), with a typed S by the ratio of the method's estimates.
  std::vector<FieldSetting> settingsOf(const std::vector<std::string>& values) const;
  // Whether every scaled field fits its columns for the least and the
  // greatest factors; the message of the first that does not.
  std::optional<std::string> scaledFieldsFit() const;
  // The warning of a study that varies the screw (Z, D, P, PD, AE/A0)
  // while K7 to K9 stay the deck's measured diagram: one line naming the
  // parameters and what they still change. Nothing with --diagram bseries,
  // or when no parameter touches the screw.
  //   B=30:32:1 P=5:6:0.5 -> "the study varies P on the measured diagram ..."
  std::optional<std::string> measuredDiagramWarning() const;
  // "STEM-v0007.dat", numbered from 1 with as many digits as the study needs.
  std::string deckFileName(std::int64_t v) const;
};

// What a study's best variant (from 0) may mean beyond its table, one line
// each: a parameter at the first or the last of its values, where the
// optimum may lie beyond the range studied; the variant's deck outside the
// data sample's ranges of every ship type; and how many of the variants
// are, of at most kSampleCounted (the first so many beyond).
//   LCB=95:125:5, best LCB 95 -> "the best lies at the least value of LCB
//     studied, 95: the optimum may lie below the range"
inline constexpr std::int64_t kSampleCounted = 20000;
std::vector<std::string> bestVariantNotes(const Study& study, std::int64_t variant);

}  // namespace zevivad
