// zevivad-worker: runs decks exactly as zevivad runs them, one request after
// another, for the Python module, whose process never computes: a fault of
// the arithmetic ends the worker after its answer, and the module starts
// another.
//
// A request on the standard input: the deck's name (as typed at the
// prompt) and its text, each as a 64-bit length and its bytes. The answer
// on the standard output: the exit status, whether the worker ends with
// it, how the run ended (RunEnd::Kind), and as a length and its bytes each:
// the failure's code ("M6203") or the refused deck's console message, the
// console output, the error output, ZEVIVAD.PRT, ZEVIVAD.TMP, and of a run
// that went through the fitted coefficients and the speeds' results as
// ZEVIVAD.TMP reads back (doubles).

#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "companion/prepared_deck.h"
#include "files/buffered_file.h"
#include "files/failure.h"
#include "files/memory_platform.h"
#include "files/posix_platform.h"
#include "numeric/floating_point.h"
#include "report/report_writer.h"
#include "report/speed_result_file.h"
#include "run/run_sequence.h"

namespace {

using namespace zevivad;

MemoryFileSystem* files = nullptr;
StringSink* console = nullptr;

bool readLength(std::uint64_t* n) { return readAllBytes(0, reinterpret_cast<char*>(n), sizeof *n); }

void put(std::string_view bytes) {
  const std::uint64_t n = bytes.size();
  (void)writeAllBytes(1, reinterpret_cast<const char*>(&n), sizeof n);
  (void)writeAllBytes(1, bytes.data(), bytes.size());
}

std::string_view fileText(const char* name) {
  const auto it = files->files.find(name);
  return it == files->files.end() ? std::string_view() : std::string_view(it->second.content);
}

void answer(std::int32_t status, bool ending, const RunEnd& end, std::string_view errors,
            const std::vector<double>& fits, const std::vector<double>& speeds = {}) {
  const std::int32_t head[3] = {status, ending ? 1 : 0, static_cast<std::int32_t>(end.kind)};
  (void)writeAllBytes(1, reinterpret_cast<const char*>(head), sizeof head);
  put(end.code ? failureCodeText(*end.code) : end.message ? end.message : "");
  put(console->text);
  put(errors);
  put(fileText(kReportFileName));
  put(fileText(kScratchFileName));
  put(std::string_view(reinterpret_cast<const char*>(fits.data()), fits.size() * sizeof(double)));
  put(std::string_view(reinterpret_cast<const char*>(speeds.data()), speeds.size() * sizeof(double)));
}

// The scratch file's records read back as the report reads them: each
// value the double its text reads to, 27 a speed.
std::vector<double> speedsOf() {
  std::vector<double> values;
  auto scratch = SpeedResultFile::open(*files);
  if (!scratch.ok()) return values;
  for (;;) {
    auto record = scratch.value()->readNext();
    if (!record.ok()) break;
    for (double x : valuesInOrder(record.value())) values.push_back(x);
  }
  return values;
}

// The run ends here as zevivad ends at a fault: its buffered files written
// (into memory), its report; then the worker ends.
void onFault(MathFault fault, const char* function) {
  const Failure failure = Failure::math(fault, function);
  char report[256];
  const std::size_t n = formatFailureReport(failure, report, sizeof report);
  BufferedFile::flushAllForTermination();
  answer(exitStatusOf(failure.code), true, RunEnd{RunEnd::Kind::Failure, nullptr, failure.code},
         std::string_view(report, n), {});
  _exit(0);
}

// The page-1 coefficients of the three fits: their count, then J of KT/J^2,
// KT of J and KQ of J.
std::vector<double> fitsOf(const std::string& name) {
  std::vector<double> out;
  auto prepared = prepareDeck(*files, name);
  if (auto* deck = std::get_if<PreparedDeck>(&prepared)) {
    const OpenWaterFits& f = deck->calculation->fits();
    out.push_back(f.coefficientCount);
    for (int i = 0; i < f.coefficientCount; ++i) out.push_back(f.jOfKTJ2[i]);
    for (int i = 0; i < f.coefficientCount; ++i) out.push_back(f.ktOfJ[i]);
    for (int i = 0; i < f.coefficientCount; ++i) out.push_back(f.kqOfJ[i]);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    const std::string_view usage =
        "usage: zevivad-worker\n"
        "\n"
        "The worker of the Python module zevivad: runs decks as zevivad runs them,\n"
        "requests on the standard input, answers on the standard output; the\n"
        "module starts and stops it. See zevivad-worker(1).\n";
    return writeAllBytes(1, usage.data(), usage.size()) ? 0 : 1;
  }
  if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) {
    const std::string_view version = "zevivad-worker " ZEVIVAD_VERSION "\n";
    return writeAllBytes(1, version.data(), version.size()) ? 0 : 1;
  }
  if (argc >= 2) {
    const std::string_view mistake = "zevivad-worker: it takes no argument (see zevivad-worker --help)\n";
    (void)writeAllBytes(2, mistake.data(), mistake.size());
    return 2;
  }
  signal(SIGINT, SIG_IGN);  // the module stops a worker itself
  setMathFaultHandler(onFault);
  enableFloatingPointTraps();
  for (std::uint64_t nameLength, textLength;;) {
    if (!readLength(&nameLength) || !readLength(&textLength)) return 0;
    std::string name(nameLength, '\0'), text(textLength, '\0');
    if (!readAllBytes(0, name.data(), name.size()) || !readAllBytes(0, text.data(), text.size())) return 0;
    MemoryFileSystem memory(name, text);
    StringSource reply(name + "\n");
    StringSink out, errors;
    files = &memory;
    console = &out;
    Platform platform{reply, out, errors, memory, {}};
    RunEnd end;
    const int status = runProgram(platform, &end);
    const bool through = end.kind == RunEnd::Kind::Through;
    answer(status, false, end, errors.text, through ? fitsOf(name) : std::vector<double>{},
           through ? speedsOf() : std::vector<double>{});
  }
}
