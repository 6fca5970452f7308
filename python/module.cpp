// _zevivad: what the Python module needs of the library. Nothing here
// computes the method: decks are read and varied in this process, as the
// program reads them, and every run goes to a pool of zevivad-worker
// processes, so that a fault never reaches the interpreter, its
// floating-point environment or its signals.

#include <fenv.h>

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <string>
#include <vector>

#include "sweep/base_deck.h"
#include "sweep/best_variant.h"
#include "check/inspection.h"
#include "bseries/bseries.h"
#include "sweep/parameters.h"
#include "companion/results_table.h"
#include "sweep/study.h"
#include "sweep/sweep_table.h"
#include "companion/text_encoding.h"
#include "json/field_json.h"
#include "deck/deck_catalogue.h"
#include "deck/input_deck.h"
#include "deck/record_reader.h"
#include "deck/speed_range.h"
#include "files/failure.h"
#include "files/memory_platform.h"
#include "files/system_platform.h"
#include "worker/protocol.h"
#include "worker/worker_pool.h"
#include "run/run_sequence.h"

namespace py = pybind11;
using namespace zevivad;


namespace {

// More than any deck a designer writes, and bounded so that a path to a
// device or a huge file cannot take the interpreter's memory.
// A deck file is read no further than a worker takes a deck.
constexpr std::size_t kMaxDeckFileBytes = kMostRequestDeck;

// ---- the deck, read in this process ---------------------------------------------

// The deck's fields as read (not completed), or its failure: the code and
// the message zevivad gives.
py::dict parseDeck(const std::string& text, const std::string& name) {
  MemoryFileSystem files(name, text);
  auto source = files.openForReading(name, nullptr);
  RecordReader reader(*source);
  const DeckReadResult read = readInputDeck(reader, name);
  py::dict out;
  if (std::holds_alternative<Failure>(read) || std::holds_alternative<DeckError>(read)) {
    if (const auto* failure = std::get_if<Failure>(&read)) {
      out["code"] = failureCodeText(failure->code);
      out["message"] = failureReport(*failure);
    } else {
      out["code"] = "IJ";
      out["message"] = std::string(deckErrorMessage(std::get<DeckError>(read))).substr(1);
    }
    // Where the reader stopped and why, as the check tells it.
    MemoryFileSystem again(name, text);
    const UnreadableDeck u = unreadableDeck(inspectDeck(again, name));
    out["card"] = u.card ? py::object(py::str("K" + std::to_string(u.card))) : py::object(py::none());
    out["first"] = u.card ? py::object(py::int_(u.first)) : py::object(py::none());
    out["last"] = u.card ? py::object(py::int_(u.last)) : py::object(py::none());
    out["field"] = u.field.empty() ? py::object(py::none()) : py::object(py::str(u.field));
    out["reason"] = u.reason.empty() ? readerMessage(out["message"].cast<std::string>()) : u.reason;
    out["line"] = u.line.empty() ? out["reason"] : py::str(u.line);
    return out;
  }
  const InputDeck& deck = std::get<InputDeck>(read);
  py::dict values;
  for (const DeckField& f : deckCatalogue()) {
    if (f.isDiagramPoint() && f.index >= deck.IJ) continue;
    if (f.edit == FieldEdit::Text) values[f.symbol] = py::bytes(deck.*f.text);
    else if (f.edit == FieldEdit::Integer) values[f.symbol] = deck.*f.integer;
    else values[f.symbol] = realValue(deck, f);
  }
  out["values"] = values;
  return out;
}

// The bytes of the deck file at path, or the failure zevivad reports when
// it cannot open it (F6416 not found, F6414 access denied): its code and
// report. At most a deck's size is read.
py::dict readDeckFile(const std::string& path) {
  SystemFileSystem files;
  OpenError error = OpenError::NotFound;
  py::dict out;
  std::unique_ptr<ByteSource> source = files.openForReading(path, &error);
  if (!source) {
    const Failure failure = Failure::open(error, path);
    out["code"] = failureCodeText(failure.code);
    out["message"] = failureReport(failure);
    out["reason"] = readerMessage(failureReport(failure));
    return out;
  }
  std::string bytes;
  char buffer[1 << 16];
  for (long n; (n = source->read(buffer, sizeof buffer)) > 0;) {
    bytes.append(buffer, static_cast<std::size_t>(n));
    if (bytes.size() > kMaxDeckFileBytes) throw py::value_error(path + " is over 64 MB, no deck of nine cards");
  }
  out["data"] = py::bytes(bytes);
  return out;
}

// A value given from Python as the text a field is set to: a text as it
// is, a whole number in its digits, a real number as the shortest plain
// decimal that reads back to it, with a digit after its point as Python
// writes a float (205.0 -> "205.0", 1e-6 -> "0.000001").
std::string settingText(const py::handle& value) {
  if (py::isinstance<py::str>(value)) return value.cast<std::string>();
  if (py::isinstance<py::bool_>(value)) throw py::type_error("a field takes a number or a text, not a bool");
  if (py::isinstance<py::int_>(value)) return py::str(value).cast<std::string>();
  if (py::isinstance<py::float_>(value)) {
    const double x = value.cast<double>();
    if (!std::isfinite(x))
      throw py::value_error(py::repr(value).cast<std::string>() + " is not a plain decimal number");
    char text[400];
    std::string decimal(text, std::to_chars(text, text + sizeof text, x, std::chars_format::fixed).ptr);
    if (decimal.find('.') == std::string::npos) decimal += ".0";
    return decimal;
  }
  throw py::type_error("a field takes a number or a text, not " + py::repr(value).cast<std::string>());
}

// A value for a field: a float whose value is whole goes into an integer
// field as that whole number (fitDegree=4.0 is 4, as fields() gives it back
// from a deck's float), anything else as settingText gives it.
std::string settingTextFor(const DeckField* field, const py::handle& value) {
  if (field != nullptr && field->edit == FieldEdit::Integer && py::isinstance<py::float_>(value)) {
    const double x = value.cast<double>();
    if (std::isfinite(x) && x == std::floor(x) && std::fabs(x) < 1e15) return std::to_string(static_cast<long long>(x));
  }
  return settingText(value);
}

// A deck of nine blank cards with the fields set: a title's characters
// (a str in its ISO-8859-2 bytes, or bytes), a number as settingText
// gives it, right-justified with a point in a real field, each checked to
// fit and to read back. A mistake is a ValueError naming the field, its
// card and columns.
py::bytes newDeck(const std::string& name, const py::dict& values) {
  std::string cards;
  for (int card = 1; card <= 9; ++card) cards += "\r\n";
  const BaseDeck blank = BaseDeck::forTyping(cards, name);
  std::vector<FieldSetting> texts;
  for (const auto& [key, value] : values) {
    const std::string symbol = key.cast<std::string>();
    const DeckField* field = deckField(symbol);
    if (!field) throw py::value_error(noFieldMessage(symbol));
    std::string error;
    std::optional<std::string> text;
    if (field->edit == FieldEdit::Text) {
      std::optional<std::string> bytes;
      if (py::isinstance<py::bytes>(value)) bytes = value.cast<std::string>();
      else if (py::isinstance<py::str>(value)) bytes = latin2Bytes(value.cast<std::string>());
      else throw py::type_error(fieldWhere(*field) + " takes a text");
      if (!bytes) throw py::value_error(fieldWhere(*field) + ": a character has no ISO-8859-2 byte");
      text = blank.typedText(*field, *bytes, &error);
    } else {
      const bool whole = py::isinstance<py::int_>(value) ||
                         (py::isinstance<py::float_>(value) && std::isfinite(value.cast<double>()) &&
                          value.cast<double>() == std::floor(value.cast<double>()));
      if (field->edit == FieldEdit::Integer && !whole)
        throw py::value_error(fieldWhere(*field) + " takes a whole number");
      text = blank.fieldText(*field, settingTextFor(field, value), &error);
    }
    if (!text) throw py::value_error(fieldWhere(*field) + ": " + error);
    texts.emplace_back(field, *text);
  }
  std::string deck = blank.withTexts(texts);
  // Each card as a person ends it: no trailing blanks.
  std::string trimmed;
  for (std::size_t begin = 0; begin < deck.size();) {
    const std::size_t end = deck.find("\r\n", begin);
    std::string line = deck.substr(begin, end - begin);
    line.erase(line.find_last_not_of(' ') + 1);
    trimmed += line + "\r\n";
    begin = end + 2;
  }
  return py::bytes(trimmed);
}

// The deck with fields set exactly as zevivad-sweep writes a variant:
// settings (name, value) as the sweep's parameters NAME=value, the scales
// xL, xB, xT and PD among them. A mistake is a ValueError with the sweep's
// message.
std::string variantText(const std::string& text, const std::string& name,
                        const std::vector<std::pair<std::string, py::object>>& settings) {
  std::string failure;
  auto base = BaseDeck::parse(text, name, &failure);
  if (!base) throw py::value_error("the deck cannot be read through: " + failure);
  std::vector<std::string> texts;
  for (const auto& [field, value] : settings) texts.push_back(field + "=" + settingTextFor(deckField(field), value));
  std::string error;
  auto deck = deckWithSettings(std::move(*base), texts, &error);
  if (!deck) throw py::value_error(error);
  return *deck;
}

py::tuple bseries(double Z, double AEA0, double PD, int points) {
  const BSeriesScrew screw{Z, AEA0, PD};
  if (auto error = bseriesRangeError(screw)) throw py::value_error(*error);
  if (points < 2 || points > 13) throw py::value_error("points takes 2 to 13");
  const BSeriesDiagram d = bseriesDiagram(screw, points);
  return py::make_tuple(d.J, d.KT, d.KQ10);
}

std::string withBSeries(const std::string& deck, double Z, double AEA0, double PD, int points) {
  const BSeriesScrew screw{Z, AEA0, PD};
  if (auto error = bseriesRangeError(screw)) throw py::value_error(*error);
  return deckWithCards(deck, bseriesDiagram(screw, points));
}

// ---- the workers --------------------------------------------------------------------

// A run as zevivad makes it, from a Program answer of zevivad-worker.
struct Answer {
  int status = 0;
  bool ending = false;
  // How the run ended (runEndName); the failure's code or the refused
  // deck's console message.
  std::string end;
  std::string code;
  py::bytes console, errors, report, scratch;
  std::vector<double> fits;
  py::bytes speeds;  // doubles, 27 a speed, for a run that went through
  std::string body;  // {"failure": ...} as JSON
};

// The runners' pool of zevivad-worker processes (no time limit, no memory
// bound: a script's decks are its own); the GIL released while a worker
// computes, and Ctrl-C in the interpreter stops that worker and raises
// KeyboardInterrupt.
class Pool {
 public:
  // A script asks one run after another: each reply is awaited a moment
  // on the processor.
  Pool(std::string program, int size) : pool_(std::move(program), PoolLimits{std::max(1, size), -1, 0, true}) {}

  // The answer of a request; an answer that is the pool's or the worker's
  // error (no worker, a worker gone) raises RuntimeError.
  WorkAnswer ask(WorkKind kind, const std::string& name, const std::string& deck, const std::string& options = "") {
    const WorkRequest request{kind, name, deck, options};
    bool givenUp = false;
    WorkAnswer answer;
    {
      py::gil_scoped_release unlocked;
      answer = pool_.ask(
          request,
          [] {
            py::gil_scoped_acquire locked;
            return PyErr_CheckSignals() == 0;
          },
          &givenUp);
    }
    if (givenUp) throw py::error_already_set();
    if (answer.status >= 500) throw std::runtime_error("zevivad-worker: " + errorOfAnswer(answer));
    return answer;
  }

  Answer run(const std::string& name, const std::string& text, long long maxSpeeds, bool check, bool lean) {
    std::string options = "{\"check\":" + std::string(check ? "true" : "false");
    if (maxSpeeds > 0) options += ",\"maxSpeeds\":" + std::to_string(maxSpeeds);
    if (lean) options += ",\"lean\":true";
    options += "}";
    WorkAnswer w = ask(WorkKind::Program, name, text, options);
    if (w.status == 400) throw py::value_error(errorOfAnswer(w));
    if (w.parts.size() != kProgramParts) throw std::runtime_error("zevivad-worker: not the answer of a run");
    Answer a;
    a.status = w.exitStatus;
    a.ending = w.ending;
    const bool known = w.end >= 0 && w.end <= static_cast<int>(RunEnd::Kind::Failure);
    a.end = runEndName(known ? static_cast<RunEnd::Kind>(w.end) : RunEnd::Kind::Failure);
    a.code = w.code;
    a.console = py::bytes(w.parts[kConsolePart]);
    a.errors = py::bytes(w.parts[kErrorsPart]);
    a.report = py::bytes(w.parts[kReportPart]);
    a.scratch = py::bytes(w.parts[kScratchPart]);
    a.speeds = py::bytes(w.parts[kSpeedsPart]);
    a.body = w.body;
    const std::string& fits = w.parts[kFitsPart];
    a.fits.resize(fits.size() / sizeof(double));
    std::memcpy(a.fits.data(), fits.data(), a.fits.size() * sizeof(double));
    return a;
  }

  void shutdown() { pool_.shutdown(); }
  void forgetInheritedWorkers() { pool_.forgetInheritedWorkers(); }
  int workers() { return pool_.workers(); }

 private:
  WorkerPool pool_;
};

// The interpreter's floating-point environment, for the tests: the enabled
// traps and the raised flags.
py::tuple floatingPointState() { return py::make_tuple(fegetexcept(), fetestexcept(FE_ALL_EXCEPT)); }

}  // namespace

PYBIND11_MODULE(_zevivad, m) {
  m.doc() = "The library of zevivad for the Python module zevivad; use that module.";
  m.def("catalogue_json", &catalogueJson, "Every field of the cards K1 to K9 as /api/catalogue gives it (JSON).");
  m.def("parse_deck", &parseDeck, py::arg("text"), py::arg("name"),
        "The fields of a deck as zevivad reads them, or its failure's code and message.");
  m.def("read_deck_file", &readDeckFile, py::arg("path"),
        "The bytes of a deck file ({'data'}), or zevivad's failure to open it ({'code', 'message'}).");
  m.def("reader_message", &readerMessage, py::arg("report"),
        "The reader's message of a failure report: \"invalid character in a real field\".");
  m.def("setting_text", &settingText, py::arg("value"),
        "The text a field is set to for a value: a text as it is, a number as a plain decimal.");
  m.def(
      "utf8_text", [](const py::bytes& raw) { return utf8Text(raw.cast<std::string>()); }, py::arg("raw"),
      "A deck's text as zevivad's programs show it: valid UTF-8 as it is, other bytes as ISO-8859-2.");
  m.def("new_deck", &newDeck, py::arg("name"), py::arg("values"),
        "A deck of blank cards with the fields set, each checked to fit and to read back.");
  m.def("variant_text", &variantText, py::arg("text"), py::arg("name"), py::arg("settings"),
        "The deck with fields set as zevivad-sweep writes a variant.");
  m.def("bseries", &bseries, py::arg("Z"), py::arg("AEA0"), py::arg("PD"), py::arg("points") = kMaxDiagramPoints,
        "The B-series diagram (J, KT, 10KQ) as the cards hold it, as texts.");
  m.def("with_bseries", &withBSeries, py::arg("deck"), py::arg("Z"), py::arg("AEA0"), py::arg("PD"),
        py::arg("points") = kMaxDiagramPoints, "The deck with its K7 to K9 the B-series diagram of the screw.");
  m.def(
      "version", [] { return std::string(ZEVIVAD_VERSION); }, "The programs' version.");
  m.def("floating_point_state", &floatingPointState, "The interpreter's enabled traps and raised flags.");
  m.def(
      "result_columns",
      [] {
        std::vector<std::string> names;
        for (int k = 0; k < kSpeedResultFields; ++k) names.push_back(resultsColumnName(k));
        return names;
      },
      "The columns of a speed's results, as zevivad-export names them.");
  m.def(
      "sweep_table",
      [](const py::buffer& data, bool values) {
        const py::buffer_info view = data.request();
        const std::string_view bytes(static_cast<const char*>(view.ptr), static_cast<std::size_t>(view.size));
        std::string error;
        const auto t = readSweepTable(bytes, &error);
        if (!t) throw std::runtime_error(error);
        py::dict out;
        out["columns"] = t->columns;
        out["parameters"] = t->parameters;
        out["records"] = t->records;
        out["start"] = t->start;
        out["width"] = t->width;
        py::list texts;
        for (const std::string& text : t->texts) texts.append(py::bytes(text));
        out["texts"] = texts;
        if (values) {
          // Each record's numbers, as Python's own: its doubles, then the
          // variant and its texts' indexes.
          py::list records;
          for (std::int64_t r = 0; r < t->records; ++r) {
            const char* at = bytes.data() + t->start + static_cast<std::size_t>(r) * t->width * 8;
            py::list record;
            for (std::size_t k = 0; k + 3 < t->width; ++k) {
              double x;
              std::memcpy(&x, at + 8 * k, 8);
              record.append(x);
            }
            for (std::size_t k = t->width - 3; k < t->width; ++k) {
              std::int64_t x;
              std::memcpy(&x, at + 8 * k, 8);
              record.append(x);
            }
            records.append(record);
          }
          out["values"] = records;
        }
        return out;
      },
      py::arg("data"), py::arg("values") = false,
      "Where the parts of a study's binary table lie (zevivad-sweep --format binary): columns, parameters, "
      "records, start, width (a record's 8-byte values: its doubles, then variant, status and warnings), texts; "
      "with values, each record's values too. A table that is not whole is a RuntimeError.");
  m.def(
      "join_sweep_tables",
      [](const std::vector<py::bytes>& tables) {
        std::vector<std::string> kept;
        for (const py::bytes& t : tables) kept.push_back(t.cast<std::string>());
        std::vector<std::string_view> views(kept.begin(), kept.end());
        std::string error;
        auto joined = joinSweepTables(views, &error);
        if (!joined) throw std::runtime_error(error);
        return py::bytes(*joined);
      },
      py::arg("tables"), "The binary tables of a study's shards, in order, as the whole study's table.");
  m.def(
      "best_variant",
      [](const py::dict& columns, const std::string& quantity, double knots, bool greatest,
         const py::object& deck) -> py::object {
        int field = -1;
        for (int k = 0; k < kSpeedResultFields; ++k)
          if (quantity == kSpeedResultFieldInfo[k].symbol || quantity == resultsColumnName(k)) field = k;
        if (field < 0) throw py::value_error(quantity + " is no result of a speed");
        const std::string column = resultsColumnName(field);
        const auto variants = columns["variant"].cast<std::vector<long long>>();
        const auto statuses = columns["status"].cast<std::vector<std::string>>();
        const auto warnings = columns["warnings"].cast<std::vector<std::string>>();
        const auto speeds = columns["V_kn"].cast<std::vector<double>>();
        const auto values = columns[column.c_str()].cast<std::vector<double>>();
        const BestRequest request{
            {field, knots}, greatest, (greatest ? "max:" : "") + quantity + "@" + settingText(py::float_(knots))};
        if (!deck.is_none()) {
          // The study's speed must be one of its deck's, as zevivad-sweep --best has it.
          std::string failure;
          const auto [name, text] = deck.cast<std::pair<std::string, std::string>>();
          auto base = BaseDeck::parse(text, name, &failure);
          if (!base) throw py::value_error("the deck cannot be read through: " + failure);
          if (auto mistake = bestSpeedMistake(request, base->completed(), kDefaultMaxSpeeds))
            throw py::value_error(*mistake);
        }
        BestVariant best(request);
        for (std::size_t i = 0; i < variants.size(); ++i)
          best.considerRow(variants[i] - 1, statuses[i], warnings[i],
                           std::isnan(speeds[i]) ? std::nullopt : std::optional<double>(speeds[i]), values[i], "");
        best.finishRows();
        if (!best.variant()) return py::none();
        // The variant, its value and its parameters' values, from the
        // variant's first row: every column that is neither the table's own
        // nor a result of a speed is a parameter.
        const long long variant = *best.variant() + 1;
        std::size_t row = 0;
        while (variants[row] != variant) ++row;
        py::dict found;
        found["variant"] = variant;
        // The variant's row at the speed, for the whole row.
        std::size_t atSpeed = row;
        for (std::size_t i = row; i < variants.size() && variants[i] == variant; ++i)
          if (!std::isnan(speeds[i]) && sameKnots(speeds[i], knots)) atSpeed = i;
        found["row"] = atSpeed;
        found[quantity.c_str()] = best.value();
        for (const auto& [key, values] : columns) {
          const std::string name = key.cast<std::string>();
          bool result = name == "variant" || name == "status" || name == "warnings";
          for (int k = 0; k < kSpeedResultFields && !result; ++k) result = name == resultsColumnName(k);
          if (!result) found[key] = py::reinterpret_borrow<py::object>(values)[py::int_(row)];
        }
        return found;
      },
      py::arg("columns"), py::arg("quantity"), py::arg("knots"), py::arg("greatest"), py::arg("deck") = py::none(),
      "The best variant of a sweep's columns by zevivad-sweep --best's rules: {variant, row, quantity, "
      "parameters...}, row the index of its row at the speed; or None.");
  py::class_<Answer>(m, "Answer")
      .def_readonly("status", &Answer::status)
      .def_readonly("ending", &Answer::ending)
      .def_readonly("end", &Answer::end)
      .def_readonly("code", &Answer::code)
      .def_readonly("console", &Answer::console)
      .def_readonly("errors", &Answer::errors)
      .def_readonly("report", &Answer::report)
      .def_readonly("scratch", &Answer::scratch)
      .def_readonly("fits", &Answer::fits)
      .def_readonly("speeds", &Answer::speeds)
      .def_readonly("body", &Answer::body);
  py::class_<Pool>(m, "Pool")
      .def(py::init<std::string, int>(), py::arg("program"), py::arg("size"))
      .def("run", &Pool::run, py::arg("name"), py::arg("text"), py::arg("max_speeds") = 0, py::arg("check") = false,
           py::arg("lean") = false,
           "The run of a deck in a worker process; a range of more than max_speeds speeds (0: any) is a "
           "ValueError; check: the check's findings in the body too; lean: for a run that goes through, "
           "all but the report, and of the check its warnings (end 'failure' for any other run, which is "
           "to be made whole).")
      .def(
          "ask",
          [](Pool& pool, const std::string& kind, const std::string& name, const std::string& deck,
             const std::string& options) {
            const std::pair<const char*, WorkKind> kinds[] = {
                {"check", WorkKind::Check},        {"trace", WorkKind::Trace}, {"match", WorkKind::Match},
                {"at_speed", WorkKind::AtSpeed},   {"edit", WorkKind::Edit},   {"file", WorkKind::File},
                {"propeller", WorkKind::Propeller}, {"study", WorkKind::Study},
                {"efficiency", WorkKind::Efficiency}};
            for (const auto& [word, k] : kinds) {
              if (kind != word) continue;
              const WorkAnswer a = pool.ask(k, name, deck, options);
              py::dict out;
              out["status"] = a.status;
              out["end"] = a.end >= 0 && a.end <= static_cast<int>(RunEnd::Kind::Failure)
                               ? py::object(py::str(runEndName(static_cast<RunEnd::Kind>(a.end))))
                               : py::object(py::none());
              out["code"] = a.code;
              out["exit_status"] = a.exitStatus;
              out["content_type"] = a.contentType;
              out["body"] = py::bytes(a.body);
              out["error"] = errorOfAnswer(a);
              py::list parts;
              for (const std::string& part : a.parts) parts.append(py::bytes(part));
              out["parts"] = parts;
              return out;
            }
            throw py::value_error("no work " + kind);
          },
          py::arg("kind"), py::arg("name"), py::arg("deck"), py::arg("options") = "",
          "A request of zevivad-worker (check, trace, match, at_speed, edit, file, propeller, study): status, end, "
          "code, exit_status, content_type, body, error, parts.")
      .def("shutdown", &Pool::shutdown, "Ends the idle workers; those at work end with their call.")
      .def("forget_inherited_workers", &Pool::forgetInheritedWorkers,
           "In a child of fork: the parent's workers forgotten, never asked, stopped or waited for.")
      .def("workers", &Pool::workers, "The workers started and not ended.");
}
