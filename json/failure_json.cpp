#include "json/failure_json.h"

#include "companion/text_encoding.h"

namespace zevivad {

nlohmann::ordered_json failureJson(const Failure& failure) {
  return failureJson(failureCodeText(failure.code), failureReport(failure), exitStatusOf(failure.code));
}

nlohmann::ordered_json failureJson(const std::string& code, const std::string& report, int exitStatus) {
  return {{"code", code}, {"report", utf8Text(report)}, {"exitStatus", exitStatus}};
}

void addFailureDescription(nlohmann::ordered_json& failure, const DeckCheck& check) {
  using Json = nlohmann::ordered_json;
  const FailureDescription d = describeFailure(check, failure.value("report", std::string()));
  failure["message"] = utf8Text(d.message);
  failure["stage"] = d.stage.empty() ? Json(nullptr) : Json(d.stage);
  failure["speed"] = d.speed ? Json(*d.speed) : Json(nullptr);
  failure["quantity"] = d.quantity.empty() ? Json(nullptr) : Json(d.quantity);
  failure["fields"] = d.fields;
}

}  // namespace zevivad
