#pragma once
// A failure that ends zevivad's run as JSON, the one shape every way in
// uses: the server's run answer, zevivad-trace --json, zevivad-check
// --json, the Python module's RunFailure.failure. Its code, zevivad's
// report (UTF-8) and the exit status zevivad ends with; where the run was
// is added by each (speedsDone, stage, card and columns).
//
//   failureJson(M6203 in pow) -> {"code": "M6203",
//     "report": "\r\nrun-time error M6203: MATH\r\n- pow: OVERFLOW error\r\n",
//     "exitStatus": 1}

#include <nlohmann/json.hpp>

#include "check/deck_check.h"
#include "files/failure.h"

namespace zevivad {

nlohmann::ordered_json failureJson(const Failure& failure);

// The same of a failure known by its code's text and report ("IJ" and the
// console message for a deck the reader refuses, exit status 0).
nlohmann::ordered_json failureJson(const std::string& code, const std::string& report, int exitStatus);

// What the check of the failing deck knows of the failure, added to it
// (describeFailure): "message" (one line), "stage", "speed", "quantity"
// and "fields".
//   {"code": "M6201", ...} -> {..., "message": "pow: DOMAIN error forming
//     L/B - 2 = -43 in c17 (from LWL, B), in the speed-independent phase",
//     "stage": "phase", "speed": null, "quantity": "L/B - 2", "fields": ["LWL", "B"]}
void addFailureDescription(nlohmann::ordered_json& failure, const DeckCheck& check);

}  // namespace zevivad
