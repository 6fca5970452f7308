#pragma once
// The requests zevivad-worker answers, one function a kind (protocol.h).

#include <nlohmann/json.hpp>

#include "worker/protocol.h"

namespace zevivad::work {

// The run for the page: speeds, fits, the check, the console, the end.
WorkAnswer run(const WorkRequest& request);
// A file of the run: ZEVIVAD.PRT, ZEVIVAD.TMP, the export's csv or json.
WorkAnswer file(const WorkRequest& request, const nlohmann::ordered_json& options);
// The run as zevivad makes it, for the Python module (options {"maxSpeeds":
// N}, when its range is bounded).
WorkAnswer program(const WorkRequest& request, const nlohmann::ordered_json& options);
// zevivad-trace --json.
WorkAnswer trace(const WorkRequest& request, const nlohmann::ordered_json& options);
// zevivad-match --json of the engine in the options.
WorkAnswer match(const WorkRequest& request, const nlohmann::ordered_json& options);
// zevivad-efficiency --json of the ship's members in the options.
WorkAnswer efficiencyIndices(const WorkRequest& request, const nlohmann::ordered_json& options);
// The row of a speed of the deck's range, as the export names a speed's.
WorkAnswer atSpeed(const WorkRequest& request, const nlohmann::ordered_json& options);
// zevivad-propeller --json of the condition in the options, with its search.
WorkAnswer propeller(const WorkRequest& request, const nlohmann::ordered_json& options);
// zevivad-check --json.
WorkAnswer check(const WorkRequest& request);
// The deck with fields set.
WorkAnswer edit(const WorkRequest& request, const nlohmann::ordered_json& options);
// A study's count of variants, or one variant's deck.
WorkAnswer studyCount(const WorkRequest& request, const nlohmann::ordered_json& options);

}  // namespace zevivad::work
