#pragma once
// A study: the base deck and the parameters, whose product is the variants,
// numbered from 1 with the last parameter varying fastest.

#include <cstdint>
#include <string>
#include <vector>

#include "sweep/base_deck.h"
#include "sweep/parameters.h"

namespace zevivad {

struct Study {
  BaseDeck base;
  std::string deckName;  // as given
  std::string deckStem;  // for the variant decks' names
  std::vector<Parameter> parameters;
  std::int64_t variants = 0;

  // The parameter values of variant v (from 0), one per parameter.
  std::vector<std::string> valuesOf(std::int64_t v) const;
  std::string deckOf(std::int64_t v) const;
  // "STEM-v0007.dat", numbered from 1 with as many digits as the study needs.
  std::string deckFileName(std::int64_t v) const;
};

}  // namespace zevivad
