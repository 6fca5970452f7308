// _zevivad: what the Python module needs of the library. Nothing here
// computes the method: decks are read and varied in this process, as the
// program reads them, and every run goes to a pool of zevivad-worker
// processes, so that a fault never reaches the interpreter, its
// floating-point environment or its signals.

#include <errno.h>
#include <fcntl.h>
#include <fenv.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cmath>
#include <condition_variable>
#include <cstring>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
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
#include "files/posix_platform.h"
#include "process/child_process.h"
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

struct Worker {
  pid_t pid = -1;
  int in = -1;   // its standard input
  int out = -1;  // its standard output
};

class Pool {
 public:
  explicit Pool(std::string program, int size) : program_(std::move(program)), size_(std::max(1, size)) {}
  ~Pool() { shutdown(); }

  // The run of a deck in a worker; the GIL released while it computes.
  // KeyboardInterrupt while waiting stops that worker.
  Answer run(const std::string& name, const std::string& text) {
    Worker w = take();
    std::string request;
    const std::uint64_t lengths[2] = {name.size(), text.size()};
    request.append(reinterpret_cast<const char*>(lengths), sizeof lengths);
    request += name;
    request += text;
    bool written;
    {
      py::gil_scoped_release unlocked;
      written = writeAllBytes(w.in, request.data(), request.size());
    }
    std::int32_t head[3];
    std::string code, parts[4], fits, speeds;
    const bool read = written && readAll(w, reinterpret_cast<char*>(head), sizeof head) && readPart(w, code) &&
                      readPart(w, parts[0]) && readPart(w, parts[1]) && readPart(w, parts[2]) &&
                      readPart(w, parts[3]) && readPart(w, fits) && readPart(w, speeds);
    if (!read) {
      end(w);
      throw std::runtime_error("a zevivad-worker ended without an answer");
    }
    Answer a;
    a.status = head[0];
    a.ending = head[1] != 0;
    const bool known = head[2] >= 0 && head[2] <= static_cast<std::int32_t>(RunEnd::Kind::Failure);
    a.end = runEndName(known ? static_cast<RunEnd::Kind>(head[2]) : RunEnd::Kind::Failure);
    a.code = code;
    a.console = py::bytes(parts[0]);
    a.errors = py::bytes(parts[1]);
    a.report = py::bytes(parts[2]);
    a.scratch = py::bytes(parts[3]);
    a.speeds = py::bytes(speeds);
    a.fits.resize(fits.size() / sizeof(double));
    std::memcpy(a.fits.data(), fits.data(), a.fits.size() * sizeof(double));
    if (a.ending) end(w);
    else give(w);
    return a;
  }

  // Every worker ended and waited for.
  void shutdown() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (Worker& w : idle_) stopWorker(w);
    idle_.clear();
    // Workers in use end with their call.
    closing_ = true;
  }

  int workers() {
    std::lock_guard<std::mutex> lock(mutex_);
    return started_;
  }

 private:
  Worker take() {
    py::gil_scoped_release unlocked;
    std::unique_lock<std::mutex> lock(mutex_);
    closing_ = false;
    available_.wait(lock, [&] { return !idle_.empty() || started_ < size_; });
    if (!idle_.empty()) {
      Worker w = idle_.back();
      idle_.pop_back();
      return w;
    }
    ++started_;
    lock.unlock();
    Worker w = spawn();
    if (w.pid < 0) {
      std::lock_guard<std::mutex> again(mutex_);
      --started_;
      available_.notify_one();
      throw std::runtime_error("cannot start " + program_);
    }
    return w;
  }

  void give(const Worker& w) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closing_) {
      Worker ended = w;
      stopWorker(ended);
      --started_;
    } else {
      idle_.push_back(w);
    }
    available_.notify_one();
  }

  void end(Worker& w) {
    stopWorker(w);
    std::lock_guard<std::mutex> lock(mutex_);
    --started_;
    available_.notify_one();
  }

  Worker spawn() {
    char* argv[] = {const_cast<char*>(program_.c_str()), nullptr};
    const PipedProcess child = startPiped(program_.c_str(), argv);
    Worker w;
    w.pid = child.pid;
    w.in = child.toChild;
    w.out = child.fromChild;
    return w;
  }

  static void stopWorker(Worker& w) {
    if (w.in >= 0) ::close(w.in);
    if (w.out >= 0) ::close(w.out);
    (void)endChild(w.pid, true);
    w = Worker{};
  }

  // n bytes from the worker, the GIL released while waiting; a signal for
  // the interpreter (Ctrl-C) stops the worker and raises.
  bool readAll(Worker& w, char* data, std::size_t n) {
    while (n > 0) {
      pollfd fd{w.out, POLLIN, 0};
      int ready;
      {
        py::gil_scoped_release unlocked;
        ready = ::poll(&fd, 1, 100);
      }
      if (ready < 0 && errno != EINTR) return false;
      if (PyErr_CheckSignals() != 0) {
        end(w);
        throw py::error_already_set();
      }
      if (ready <= 0) continue;
      const ssize_t got = ::read(w.out, data, n);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;
      data += got;
      n -= static_cast<std::size_t>(got);
    }
    return true;
  }

  bool readPart(Worker& w, std::string& part) {
    std::uint64_t n = 0;
    if (!readAll(w, reinterpret_cast<char*>(&n), sizeof n)) return false;
    part.resize(n);
    return readAll(w, part.data(), n);
  }

  std::string program_;
  int size_;
  std::mutex mutex_;
  std::condition_variable available_;
  std::vector<Worker> idle_;
  int started_ = 0;
  bool closing_ = false;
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
