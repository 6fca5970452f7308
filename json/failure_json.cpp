/*
 * Turns a failure into its JSON object; the overload taking a Failure only gathers the three parts
 * and leaves the building to the other.
 */
#include "json/failure_json.h"

#include "companion/text_encoding.h"

namespace zevivad {

nlohmann::ordered_json failureJson(const Failure& failure) {
  return failureJson(failureCodeText(failure.code), failureReport(failure), exitStatusOf(failure.code));
}

nlohmann::ordered_json failureJson(const std::string& code, const std::string& report, int exitStatus) {
  return {{"code", code}, {"report", utf8Text(report)}, {"exitStatus", exitStatus}};
}

}  // namespace zevivad
