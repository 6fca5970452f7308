// zevivad-sweep: a grid of variants of one deck, computed as zevivad
// computes each, in parallel workers, into one table.

#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/output.h"
#include "cli/program_end.h"
#include "companion/results_table.h"
#include "numeric/single_precision.h"
#include "deck/speed_range.h"
#include "sweep/study.h"
#include "sweep/sweep_table.h"
#include "files/system_platform.h"
#include "sweep/best_variant.h"
#include "sweep/worker_pool.h"
#include "companion/shown_number.h"

namespace {

using namespace zevivad;

constexpr const char* kProgram = "zevivad-sweep";

constexpr const char* kUsage =
    "usage: zevivad-sweep [--jobs N] [--shard K/N] [--decks DIR] [--best [max:]QTY@V] [--max-speeds M]\n"
    "                     [-o FILE] [--quiet] DECK PARAM...\n"
    "       zevivad-sweep --best [max:]QTY@V --table FILE...\n"
    "\n"
    "Computes every variant of DECK that the parameters make, as zevivad\n"
    "computes a deck, and writes one CSV table: variant, the parameters'\n"
    "values, status, the warnings of the deck check, and the 27 results of\n"
    "each speed as zevivad-export writes them.\n"
    "\n"
    "  PARAM           NAME=FROM:TO:STEP (FROM + i STEP up to TO, exact in\n"
    "                  decimal) or NAME=v1,v2,...; NAME a numeric field of K1\n"
    "                  to K6 (B, TF, LCB, P, ...), several tied by '+' (TF+TA),\n"
    "                  or a scale of the hull that keeps its form: xL (LWL,\n"
    "                  LPP, LCB, AW, VOL), xB (B, AM, AT, ABT, AW, VOL) or xT\n"
    "                  (TF, TA, hB, AM, AT, ABT, VOL), a typed S with them\n"
    "  --jobs N        worker processes (default: the processors available)\n"
    "  --shard K/N     only the K-th of N blocks of variants; shard 1 writes\n"
    "                  the header, so the shards' outputs in order make the whole\n"
    "  --decks DIR     also write every variant's deck into DIR\n"
    "  --best QTY@V    name the variant with the least QTY (PDk, PE, N, ...)\n"
    "                  at the speed V, one of the range's, of those whose status\n"
    "                  is ok and whose deck has no warning; max:QTY@V the greatest\n"
    "  --table FILE... with --best: the best of tables already written (the\n"
    "                  shards put together), computing nothing\n"
    "  --diagram bseries  every variant's K7 to K9 made from its own Z, AE/A0\n"
    "                  and P/D as the Wageningen B-series gives them; with PD\n"
    "                  (PD=0.8:1.2:0.05, P = PD x D) a pitch study changes the\n"
    "                  propeller; bseries-range: a variant outside the series\n"
    "  --max-speeds M  a variant with more speeds is not computed (10000)\n"
    "  --format binary the same table in a binary form, for programs (the\n"
    "                  Python module); see zevivad-sweep(1)\n"
    "  -o FILE         write FILE, whole, instead of the standard output\n"
    "  --quiet         no progress line and no summary (a warning still)\n"
    "  -h, --help      this text\n"
    "  --version       the version\n"
    "\n"
    "status: ok, the failure code that ended the variant (M6201, F6104, ...),\n"
    "diagram (a failed fit), range (a speed range that never ends),\n"
    "too-many-speeds, or crash. warnings: the codes of the check's warnings of\n"
    "a variant that ran through, joined by ';'.\n";

std::int64_t parseCount(const std::string& text, const char* what) {
  char* end = nullptr;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || v < 1) endWithUsageError(kProgram, std::string(what) + " takes a whole number above 0, not '" + text + "'");
  return v;
}

// A variant deck of the study in the directory that is the deck itself (a
// link or the deck named like a variant) is refused before any work.
void refuseDecksOverInput(const Study& study, const std::string& directory) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(directory, ec)) {
    const std::string name = entry.path().filename().string();
    const std::string prefix = study.deckStem + "-v";
    if (name.size() <= prefix.size() + 4 || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - 4, 4, ".dat") != 0)
      continue;
    const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - 4);
    if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 18) continue;
    const std::int64_t v = std::stoll(digits);
    if (v < 1 || v > study.variants || study.deckFileName(v - 1) != name) continue;
    if (isSameFile(entry.path().string(), study.deckName))
      endWithUsageError(kProgram, "--decks " + directory + ": " + name + " is the deck itself, which is never written over");
  }
}

// The parameters' values of variant v: "B = 31, P = 5.1".
std::string valuesText(const Study& study, std::int64_t v) {
  std::string text;
  const auto values = study.valuesOf(v);
  for (std::size_t k = 0; k < study.parameters.size(); ++k) {
    if (k) text += ", ";
    text += study.parameters[k].name + " = " + values[k];
  }
  return text;
}

class Progress {
 public:
  Progress(bool show, std::int64_t total) : show_(show), total_(total), start_(std::chrono::steady_clock::now()) {}
  void update(std::int64_t done, bool last = false) {
    if (!show_) return;
    const auto now = std::chrono::steady_clock::now();
    if (!last && now - shown_ < std::chrono::milliseconds(200)) return;
    shown_ = now;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    const double rate = seconds > 0 ? done / seconds : 0;
    const double left = rate > 0 ? (total_ - done) / rate : 0;
    std::fprintf(stderr, "\r%lld of %lld variants, %.0f/s, %.0f s left   ", static_cast<long long>(done),
                 static_cast<long long>(total_), rate, left);
    if (last) std::fputc('\n', stderr);
  }

 private:
  bool show_;
  std::int64_t total_;
  std::chrono::steady_clock::time_point start_, shown_;
};

// What the command line asks for, every option checked; nothing read yet.
struct SweepSettings {
  PoolSettings pool;
  std::optional<BestRequest> best;
  bool tablesOnly = false;  // --table: the operands are tables
  std::vector<std::string> operands;
  std::int64_t shard = 1, shards = 1;
  bool bseries = false;
  std::string output;
  std::string decks;  // --decks, or empty
  bool quiet = false;
};

SweepSettings settingsOf(const CommandLine& line) {
  SweepSettings settings;
  settings.operands = line.operands();
  if (line.has("best")) {
    settings.best = parseBest(line.value("best"));
    if (!settings.best) endWithUsageError(kProgram, bestRequestMistake(line.value("best")));
  }
  if (line.has("table")) {
    if (!settings.best) endWithUsageError(kProgram, "--table needs --best");
    if (settings.operands.empty()) endWithUsageError(kProgram, "--table needs the tables' files");
    settings.tablesOnly = true;
    return settings;
  }
  if (settings.operands.size() < 2)
    endWithUsageError(kProgram, settings.operands.empty() ? "no deck given" : "no parameter given");
  PoolSettings& pool = settings.pool;
  pool.jobs = static_cast<int>(std::min<std::int64_t>(
      line.has("jobs") ? parseCount(line.value("jobs"), "--jobs") : processorsAvailable(), kMaxWorkers));
  pool.maxSpeeds = line.has("max-speeds") ? parseCount(line.value("max-speeds"), "--max-speeds") : kDefaultMaxSpeeds;
  if (line.has("shard")) {
    const std::string s = line.value("shard");
    const std::size_t slash = s.find('/');
    if (slash == std::string::npos) endWithUsageError(kProgram, "--shard takes K/N, not '" + s + "'");
    settings.shard = parseCount(s.substr(0, slash), "--shard");
    settings.shards = parseCount(s.substr(slash + 1), "--shard");
    if (settings.shard > settings.shards) endWithUsageError(kProgram, "--shard " + s + ": K is above N");
  }
  if (line.has("format")) {
    if (line.value("format") == "binary") pool.binary = true;
    else if (line.value("format") != "csv")
      endWithUsageError(kProgram, "--format takes csv or binary, not '" + line.value("format") + "'");
  }
  if (line.has("diagram")) {
    if (line.value("diagram") != "bseries")
      endWithUsageError(kProgram, "--diagram takes bseries, not '" + line.value("diagram") + "'");
    settings.bseries = true;
  }
  settings.output = outputName(line, kProgram);
  settings.decks = line.value("decks", "");
  if (line.has("decks") && settings.decks.empty()) endWithUsageError(kProgram, "--decks needs a directory");
  settings.quiet = line.has("quiet");
  return settings;
}

// The best of tables already written: nothing is computed.
int bestOfWrittenTables(const SweepSettings& settings) {
  BestVariant best(*settings.best);
  if (auto error = bestOfTables(settings.operands, best)) endWithUsageError(kProgram, *error);
  return std::fputs(best.summary(kProgram).c_str(), stderr) < 0 ? 1 : 0;
}

// The study of the deck and the parameters, and the shard's block of its
// variants in the pool's settings; every mistake ends the program before
// any work.
Study studyOf(SweepSettings& settings) {
  const std::string& deckName = settings.operands[0];
  std::string failure;
  auto base = BaseDeck::read(deckName, &failure);
  if (!base) endWithUsageError(kProgram, "the deck cannot be read through: " + reportOnOneLine(failure));
  std::string mistake;
  const std::vector<std::string> parameters(settings.operands.begin() + 1, settings.operands.end());
  auto made = makeStudy(std::move(*base), parameters, &mistake);
  if (!made) endWithUsageError(kProgram, mistake);
  Study study = std::move(*made);
  study.deckName = deckName;
  study.deckStem = std::filesystem::path(deckName).stem().string();
  study.bseries = settings.bseries;

  PoolSettings& pool = settings.pool;
  const SpeedRange range = speedRangeOf(study.base.completed());
  if (settings.best) {
    if (auto mistake = bestSpeedMistake(*settings.best, study.base.completed(), pool.maxSpeeds))
      endWithUsageError(kProgram, *mistake);
    pool.best = settings.best->at;
  }
  if (!range.neverEnds())
    pool.speedsPerVariant = std::clamp<std::int64_t>(range.speedCount(pool.maxSpeeds), 1, pool.maxSpeeds);

  refuseOutputOverInput(kProgram, "-o", settings.output, study.deckName);
  if (!settings.decks.empty()) refuseDecksOverInput(study, settings.decks);

  // The shard's block of variants: the first blocks one longer when they do
  // not divide evenly.
  const std::int64_t size = study.variants / settings.shards, longer = study.variants % settings.shards;
  pool.first = (settings.shard - 1) * size + std::min(settings.shard - 1, longer);
  pool.end = pool.first + size + (settings.shard <= longer ? 1 : 0);
  return study;
}

// Everything is checked: the directory for the variant decks, which must
// take a file now, not deck by deck.
void makeDecksDirectory(PoolSettings& pool, const std::string& directory) {
  pool.decksDirectory = directory;
  std::error_code ec;
  std::filesystem::create_directories(directory, ec);
  if (!std::filesystem::is_directory(directory))
    endWithUsageError(kProgram, "--decks " + directory + " is not a directory");
  std::string probe = directory + "/.zevivad-sweep-XXXXXX";
  const int fd = ::mkstemp(probe.data());
  if (fd < 0) endWithUsageError(kProgram, "--decks " + directory + " cannot be written");
  ::close(fd);
  ::unlink(probe.c_str());
}

// The counts of the variants' statuses and of the signals that ended
// workers, and the best variant, as the table is written.
struct Tally {
  std::map<std::string, std::int64_t> statuses;
  std::map<int, std::int64_t> crashSignals;
  std::optional<BestVariant> best;

  void summarise(std::int64_t variants) const {
    std::string summary;
    for (const auto& [status, count] : statuses) {
      if (!summary.empty()) summary += ", ";
      summary += std::to_string(count) + ' ' + status;
    }
    std::fprintf(stderr, "%s: %lld variants: %s\n", kProgram, static_cast<long long>(variants),
                 summary.empty() ? "none" : summary.c_str());
    for (const auto& [signal, count] : crashSignals)
      std::fprintf(stderr, "%s: %lld crash%s: a worker ended by %s\n", kProgram, static_cast<long long>(count),
                   count == 1 ? "" : "es",
                   signal > 0 ? (std::string("signal ") + std::to_string(signal)).c_str() : "no signal");
    if (best) std::fputs(best->summary(kProgram).c_str(), stderr);
  }
};

int sweep(const SweepSettings& settings, const Study& study) {
  const PoolSettings& pool = settings.pool;
  std::unique_ptr<Output> out = outputOrEnd(settings.output);
  if (settings.shard == 1 || pool.binary) out->write(csvHeader(study));
  BinaryTable table(study);
  Progress progress(!settings.quiet && ::isatty(2) == 1, pool.end - pool.first);
  Tally tally;
  if (settings.best) tally.best.emplace(*settings.best);
  const MaybeFailure poolFailure = runPool(
      study, pool,
      [&](std::int64_t v, const VariantView& r) {
        if (pool.binary) table.rows(*out, v, r.lines, r.status, r.warnings);
        else out->write(r.lines);
        if (r.final) {
          ++tally.statuses[std::string(r.status)];
          if (r.status == "crash") ++tally.crashSignals[r.signal];
          if (tally.best) tally.best->consider(v, r.status, r.warnings, r.best, valuesText(study, v));
        }
        return !out->failed();  // a reader that has gone ends the work at once
      },
      [&](std::int64_t done) { progress.update(done); });
  if (poolFailure) endWithFailure(*poolFailure);
  if (pool.binary) table.finish(*out);
  if (MaybeFailure s = out->finish()) endWithFailure(*s);
  progress.update(pool.end - pool.first, true);
  if (!settings.quiet) {
    tally.summarise(pool.end - pool.first);
    // Where the best lies: at an end of the grid, outside the data sample.
    if (tally.best && tally.best->variant())
      for (const std::string& note : bestVariantNotes(study, *tally.best->variant()))
        std::fprintf(stderr, "%s: note: %s\n", kProgram, note.c_str());
  }
  // Said even when quiet: it is about what the table means.
  if (auto warning = study.measuredDiagramWarning())
    std::fprintf(stderr, "%s: warning: %s\n", kProgram, warning->c_str());
  // A variant without its results: a script must notice.
  return tally.crashSignals.empty() ? 0 : 1;
}

}  // namespace

static int body(int argc, char** argv) {
  const CommandLine line = commandLineOrEnd(argc, argv, kProgram, kUsage,
                                            {{"jobs", true},
                                             {"shard", true},
                                             {"decks", true},
                                             {"best", true},
                                             {"max-speeds", true},
                                             {"o", true},
                                             {"quiet"},
                                             {"table"},
                                             {"diagram", true},
                                             {"format", true}});
  installInterruptHandling();
  SweepSettings settings = settingsOf(line);
  if (settings.tablesOnly) return bestOfWrittenTables(settings);
  const Study study = studyOf(settings);
  if (!settings.decks.empty()) makeDecksDirectory(settings.pool, settings.decks);
  return sweep(settings, study);
}

int main(int argc, char** argv) { return zevivad::runGuarded("zevivad-sweep", body, argc, argv); }
