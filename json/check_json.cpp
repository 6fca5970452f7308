#include "json/check_json.h"

#include <cmath>

#include "companion/text_encoding.h"
#include "json/failure_json.h"

namespace zevivad {
namespace {

using Json = nlohmann::ordered_json;

Json optionalNumber(const std::optional<double>& v) { return v ? Json(*v) : Json(nullptr); }

}  // namespace

const char* levelName(Finding::Level level) {
  switch (level) {
    case Finding::Level::Error: return "error";
    case Finding::Level::Warning: return "warning";
    case Finding::Level::Note: return "note";
  }
  return "note";
}

// Relies on the levels being declared from most to least severe. With Warning as the least level,
// errors and warnings pass and notes do not.
bool isShown(const Finding& f, Finding::Level least) {
  return static_cast<int>(f.level) <= static_cast<int>(least);
}

// Walks arrays and objects recursively and replaces string values; object keys, numbers and nulls
// stay as they are. Run it before dumping a tree that may hold other bytes, since the library's
// default dump throws on invalid UTF-8.
void asUtf8(Json& j) {
  if (j.is_string()) j = utf8Text(j.get<std::string>());
  else if (j.is_structured())
    for (auto& element : j) asUtf8(element);
}

Json findingsJson(const DeckCheck& check, Finding::Level least) {
  Json findings = Json::array();
  for (const Finding& f : check.findings) {
    if (!isShown(f, least)) continue;
    Json finding;
    finding["level"] = levelName(f.level);
    finding["code"] = f.code;
    finding["card"] = f.card == 0 ? Json(nullptr) : Json(cardName(f.card));
    finding["first"] = f.card == 0 ? Json(nullptr) : Json(f.first);
    finding["last"] = f.card == 0 ? Json(nullptr) : Json(f.last);
    finding["name"] = f.name.empty() ? Json(nullptr) : Json(f.name);
    finding["speed"] = optionalNumber(f.speed);
    finding["message"] = f.message;
    finding["fields"] = f.fields;
    finding["stage"] = f.stage.empty() ? Json(nullptr) : Json(f.stage);
    if (!f.report.empty()) finding["report"] = f.report;
    findings.push_back(std::move(finding));
  }
  return findings;
}

Json checkJson(const DeckCheck& check, Finding::Level least) {
  Json j;
  j["deck"] = check.deckName;
  Json fields = Json::array();
  for (const FieldView& v : check.fields) {
    const FieldRecord& r = *v.record;
    const DeckField& f = *r.field;
    Json field = catalogueRowJson(f);
    // Where the reader found the field; one after the end of its line
    // takes no column.
    const bool unread = r.span.lineEnd && r.span.raw.empty();
    field["columns"] = unread ? Json(nullptr) : Json{{"first", r.span.first}, {"last", r.span.last}};
    field["text"] = r.span.raw;
    if (r.failed) field["read"] = nullptr;
    else if (f.edit == FieldEdit::Text) field["read"] = r.text;
    else if (f.edit == FieldEdit::Integer) field["read"] = static_cast<long long>(r.real);  // 4, not 4.0
    else field["read"] = r.real;
    field["used"] = optionalNumber(v.used);
    if (f.edit == FieldEdit::Integer && v.used && std::isfinite(*v.used) && std::fabs(*v.used) < 1e15)
      field["used"] = static_cast<long long>(*v.used);
    field["origin"] = v.origin;
    fields.push_back(std::move(field));
  }
  j["fields"] = std::move(fields);
  Json derived = Json::object();
  for (const DerivedQuantity& q : check.derived) derived[q.name] = optionalNumber(q.value);
  j["derived"] = derived;
  // The same with their units and meanings, in the check's order.
  Json quantities = Json::array();
  for (const DerivedQuantity& q : check.derived)
    quantities.push_back(
        {{"name", q.name}, {"label", q.label != nullptr ? q.label : q.name}, {"value", optionalNumber(q.value)},
         {"unit", q.unit}, {"meaning", q.meaning}});
  j["derivedQuantities"] = std::move(quantities);
  // The deck against the ranges quoted for the method's data sample.
  Json sample = nullptr;
  if (const auto q = sampleQuantitiesOf(check)) {
    sample = Json::array();
    const auto compared = compareWithSample(*q);
    for (std::size_t t = 0; t < compared.size(); ++t) {
      Json one = {{"type", kSampleRanges[t].type}, {"quantities", Json::array()}};
      bool all = true;
      for (const SampleComparison& c : compared[t]) {
        one["quantities"].push_back(
            {{"name", c.name}, {"value", c.value}, {"low", c.low}, {"high", c.high}, {"inside", c.inside}});
        all = all && c.inside;
      }
      one["inside"] = all;
      sample.push_back(std::move(one));
    }
  }
  j["sampleRanges"] = std::move(sample);
  j["findings"] = findingsJson(check, least);
  if (const auto& failure = check.inspection.failure) {
    Json f = failureJson(failure->code, failure->report, failure->exitStatus);
    f["card"] = failure->card == 0 ? Json(nullptr) : Json(cardName(failure->card));
    f["first"] = failure->card == 0 || failure->first == 0 ? Json(nullptr) : Json(failure->first);
    f["last"] = failure->card == 0 || failure->first == 0 ? Json(nullptr) : Json(failure->last);
    j["failure"] = f;
  } else {
    j["failure"] = nullptr;
  }
  // How the deck's run ends with a failure, as the runs' failure shows it,
  // with what the check knows of it.
  j["runFailure"] = nullptr;
  if (check.probe && check.probe->fault) {
    const ProbeFault& fault = *check.probe->fault;
    j["runFailure"] = failureJson(fault.code, fault.report, fault.exitStatus);
    addFailureDescription(j["runFailure"], check);
  }
  return j;
}

}  // namespace zevivad
