// _zevivad: what the Python module needs of the library. Nothing here
// computes the method: decks are read and varied in this process, as the
// program reads them, and every run goes to a pool of zevivad-worker
// processes, so that a fault never reaches the interpreter, its
// floating-point environment or its signals.

#include <fenv.h>

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cmath>
#include <cstring>
#include <cstdint>
#include <string>
#include <vector>

#include "companion/base_deck.h"
#include "companion/best_variant.h"
#include "companion/bseries.h"
#include "companion/parameters.h"
#include "companion/results_table.h"
#include "companion/study.h"
#include "deck/deck_catalogue.h"
#include "deck/input_deck.h"
#include "deck/record_reader.h"
#include "files/failure.h"
#include "files/memory_platform.h"
#include "worker/protocol.h"
#include "worker/worker_pool.h"
#include "run/run_sequence.h"

namespace py = pybind11;
using namespace zevivad;


namespace {

// ---- the deck, read in this process ---------------------------------------------

py::dict catalogueRow(const DeckField& f) {
  py::dict row;
  row["name"] = f.symbol;
  row["card"] = f.card;
  row["first"] = f.first;
  row["last"] = f.last;
  row["edit"] = editDescriptor(f);
  row["width"] = f.width;
  row["decimals"] = f.decimals;
  row["unit"] = f.unit;
  row["used_unit"] = f.usedUnit;
  row["meaning"] = f.meaning;
  row["not_positive"] = notPositiveName(f.notPositive);
  row["default"] = f.notPositive == NotPositive::Default ? py::object(py::float_(f.defaultValue)) : py::none();
  row["kind"] = f.edit == FieldEdit::Text ? "text" : f.edit == FieldEdit::Integer ? "integer" : "real";
  row["point"] = f.isDiagramPoint() ? py::object(py::int_(f.index + 1)) : py::none();
  return row;
}

py::list catalogue() {
  py::list rows;
  for (const DeckField& f : deckCatalogue()) rows.append(catalogueRow(f));
  return rows;
}

// The deck's fields as read (not completed), or its failure: the code and
// the message zevivad gives.
py::dict parseDeck(const std::string& text, const std::string& name) {
  MemoryFileSystem files(name, text);
  auto source = files.openForReading(name, nullptr);
  RecordReader reader(*source);
  const DeckReadResult read = readInputDeck(reader, name);
  py::dict out;
  if (const auto* failure = std::get_if<Failure>(&read)) {
    out["code"] = failureCodeText(failure->code);
    out["message"] = failureReport(*failure);
    return out;
  }
  if (const auto* error = std::get_if<DeckError>(&read)) {
    out["code"] = "IJ";
    out["message"] = std::string(deckErrorMessage(*error)).substr(1);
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

// The deck with fields set exactly as zevivad-sweep writes a variant:
// settings (name, value) as the sweep's parameters NAME=value, the scales
// xL, xB, xT and PD among them. A mistake is a ValueError with the sweep's
// message.
std::string variantText(const std::string& text, const std::string& name,
                        const std::vector<std::pair<std::string, std::string>>& settings) {
  std::string failure;
  auto base = BaseDeck::parse(text, name, &failure);
  if (!base) throw py::value_error("the deck cannot be read through: " + failure);
  Study study;
  study.base = std::move(*base);
  std::vector<std::string> values;
  for (const auto& [field, value] : settings) {
    Parameter p;
    if (auto error = parseParameter(field + "=" + value, p)) throw py::value_error(*error);
    if (auto error = study.addParameter(std::move(p))) throw py::value_error(*error);
    values.push_back(value);
  }
  if (auto error = study.scaledFieldsFit()) throw py::value_error(*error);
  return study.base.variant(study.settingsOf(values));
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
};

// The runners' pool of zevivad-worker processes (no time limit, no memory
// bound: a script's decks are its own); the GIL released while a worker
// computes, and Ctrl-C in the interpreter stops that worker and raises
// KeyboardInterrupt.
class Pool {
 public:
  Pool(std::string program, int size) : pool_(std::move(program), PoolLimits{std::max(1, size), -1, 0}) {}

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

  Answer run(const std::string& name, const std::string& text) {
    WorkAnswer w = ask(WorkKind::Program, name, text);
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
    const std::string& fits = w.parts[kFitsPart];
    a.fits.resize(fits.size() / sizeof(double));
    std::memcpy(a.fits.data(), fits.data(), a.fits.size() * sizeof(double));
    return a;
  }

  void shutdown() { pool_.shutdown(); }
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
  m.def("catalogue", &catalogue, "Every field of the cards K1 to K9 as the deck catalogue describes it.");
  m.def("parse_deck", &parseDeck, py::arg("text"), py::arg("name"),
        "The fields of a deck as zevivad reads them, or its failure's code and message.");
  m.def("variant_text", &variantText, py::arg("text"), py::arg("name"), py::arg("settings"),
        "The deck with fields set as zevivad-sweep writes a variant.");
  m.def("bseries", &bseries, py::arg("Z"), py::arg("AEA0"), py::arg("PD"), py::arg("points") = 13,
        "The B-series diagram (J, KT, 10KQ) as the cards hold it, as texts.");
  m.def("with_bseries", &withBSeries, py::arg("deck"), py::arg("Z"), py::arg("AEA0"), py::arg("PD"),
        py::arg("points") = 13, "The deck with its K7 to K9 the B-series diagram of the screw.");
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
      "best_variant",
      [](const py::dict& columns, const std::string& quantity, double knots, bool greatest) -> py::object {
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
        BestVariant best(BestRequest{{field, knots}, greatest, quantity});
        for (std::size_t i = 0; i < variants.size(); ++i)
          best.considerRow(variants[i] - 1, statuses[i], warnings[i],
                           std::isnan(speeds[i]) ? std::nullopt : std::optional<double>(speeds[i]), values[i], "");
        best.finishRows();
        if (!best.variant()) return py::none();
        return py::make_tuple(*best.variant() + 1, best.value(), column);
      },
      py::arg("columns"), py::arg("quantity"), py::arg("knots"), py::arg("greatest"),
      "The best variant of a sweep's columns by zevivad-sweep --best's rules: (variant, value, column), or None.");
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
      .def_readonly("speeds", &Answer::speeds);
  py::class_<Pool>(m, "Pool")
      .def(py::init<std::string, int>(), py::arg("program"), py::arg("size"))
      .def("run", &Pool::run, py::arg("name"), py::arg("text"), "The run of a deck in a worker process.")
      .def("shutdown", &Pool::shutdown, "Ends the idle workers; those at work end with their call.")
      .def("workers", &Pool::workers, "The workers started and not ended.");
}
