#pragma once
// The check of a deck as the JSON object zevivad-check --json writes: the
// deck's name, its fields (each the catalogue's row, field_json.h, with the
// columns where the reader found it, its characters, the value read and
// used and its origin), the derived quantities, the findings at least as severe
// as a level, and the failure that keeps the deck from being read through
// (null when none). Texts are UTF-8: the deck's own bytes as utf8Text has
// them (Latin-2 for a byte that is not UTF-8).
//
//   {"deck":"container_ship.dat","fields":[{"name":"objectTitle","card":"K1",...,
//    "columns":{"first":1,"last":30},"text":...,"read":...,"used":null,"origin":"typed"}],
//    "derived":{"CB":0.65,...},"findings":[...],"failure":null}

#include <nlohmann/json.hpp>

#include "check/deck_check.h"
#include "json/field_json.h"

namespace zevivad {

// "error", "warning" or "note".
const char* levelName(Finding::Level level);

// Whether a finding is at least as severe as the least level shown.
bool isShown(const Finding& finding, Finding::Level least);

nlohmann::ordered_json checkJson(const DeckCheck& check, Finding::Level least = Finding::Level::Note);

// The findings alone, as checkJson gives them: for a run's answer, which
// needs no field rows.
nlohmann::ordered_json findingsJson(const DeckCheck& check, Finding::Level least = Finding::Level::Note);

// Every text of a JSON value as UTF-8 (utf8Text), in place.
void asUtf8(nlohmann::ordered_json& j);

}  // namespace zevivad
