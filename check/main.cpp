// zevivad-check: a deck the way zevivad reads it, field by field, with what
// the run will use and what will go wrong, before the run.

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "check/deck_check.h"
#include "cli/command_line.h"
#include "cli/program_end.h"
#include "companion/shown_number.h"
#include "companion/text_encoding.h"
#include "json/check_json.h"
#include "files/system_platform.h"

namespace {

using namespace zevivad;
using Json = nlohmann::ordered_json;

constexpr const char* kProgram = "zevivad-check";

constexpr const char* kUsage =
    "usage: zevivad-check [--json] [--level error|warning|note] DECK...\n"
    "\n"
    "Reads each DECK exactly as zevivad reads it and shows every field of K1 to K9:\n"
    "its columns as read, the characters, the value read and the value the\n"
    "calculation uses (default or estimate where the deck leaves it out), the\n"
    "quantities to check first (CB, CP, CM, CWP, L/B, B/T, lcb, S, iE, the\n"
    "Froude numbers, P/D, the advance ratios), and findings: errors for a deck\n"
    "that cannot be read through, warnings for what will go wrong or is not\n"
    "what it seems, notes for what is worth knowing. L is the waterline\n"
    "length LWL: CB and CP are on LWL, lcb in % of LWL forward of its middle\n"
    "(CB on LPP is shown beside, for comparison).\n"
    "The whole calculation is run apart, so a deck that faults is reported.\n"
    "Nothing is written but the standard output; ZEVIVAD.PRT and ZEVIVAD.TMP\n"
    "are not touched.\n"
    "\n"
    "  --json          one JSON object (deck, fields, derived, findings,\n"
    "                  failure); for several decks a list of them\n"
    "  --level LEVEL   the least level of finding shown (default note)\n"
    "  -h, --help      this text\n"
    "  --version       the version\n"
    "\n"
    "Exit status, the worst of the decks: 0 no warning, 1 at least one\n"
    "warning, 2 a deck that cannot be read through or opened (or a usage\n"
    "mistake).\n";

// A field's characters as the text view shows them: a tab as \t, a NUL
// as \0 and every other control character as \xNN, so that none cuts the
// line or reaches the terminal as a command.
//   visible("1\t2") -> "1\\t2",  visible(std::string("a\0b", 3)) -> "a\\0b"
std::string visible(const std::string& raw) {
  std::string out;
  for (char c : raw) {
    // Unsigned, so that a byte from 0x80 up, as in UTF-8 text, passes unchanged: where char is
    // signed it would be negative, count as below 0x20 and come out as a code.
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '\t') out += "\\t";
    else if (u == 0) out += "\\0";
    else if (u < 0x20 || u == 0x7f) {
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02X", u);
      out += code;
    } else {
      out += c;
    }
  }
  return out;
}

std::string number(double x) { return shownNumber(x); }

// Holds the choice of colour, made once by the caller; without colour paint returns the text as it
// came, so the printing code needs no test of its own.
class Text {
 public:
  explicit Text(bool colour) : colour_(colour) {}
  std::string paint(const char* code, const std::string& s) const {
    return colour_ ? std::string("\x1b[") + code + std::string("m") + s + "\x1b[0m" : s;
  }

 private:
  bool colour_;
};

// A row of a card's table as finished strings, since printText has to measure all rows of the card
// before it can print the first.
struct FieldLine {
  int card;
  std::string columns, symbol, edit, text, read, used;
};

// Turns what the reader recorded into a row. A field that failed and a text field leave the used
// column empty; a number fills it from v.used, followed by where the value came from unless it was
// typed. The record and its field pointer must both be set.
FieldLine fieldLine(const FieldView& v, const Text& t) {
  const FieldRecord& r = *v.record;
  const DeckField& f = *r.field;
  FieldLine line{f.card, "", f.symbol, editDescriptor(f), "", "", ""};
  // Only a field without a single character gets the dash. One that the line's end cut short still
  // shows its columns and what stood in them.
  if (r.span.lineEnd && r.span.raw.empty()) {
    line.columns = "-";
    line.text = "(line ended)";
  } else {
    line.columns = std::to_string(r.span.first) + "-" + std::to_string(r.span.last);
    line.text = std::string("\"") + visible(r.span.raw) + "\"";
  }
  auto withUnit = [](double x, const char* unit) {
    std::string s = number(x);
    if (std::string(unit) != "-") s += std::string(" ") + unit;
    return s;
  };
  if (r.failed) {
    line.read = t.paint("31", "cannot be read");
  } else if (f.edit == FieldEdit::Text) {
    // Blanks that fill up the columns after a text are dropped, those before it stay. A field of
    // blanks alone has no last character to find and reads as empty.
    const std::size_t end = r.text.find_last_not_of(' ');
    line.read = end == std::string::npos ? std::string() : visible(r.text.substr(0, end + 1));
  } else {
    line.read = withUnit(r.real, f.unit);
    if (v.used) {
      // In the unit as typed, and as used where that is another: a default
      // as the method's constant, a typed value as read.
      if (f.typedPerUsed != 1.0) {
        const std::string origin = v.origin;
        // A default and a typed value are taken directly, as multiplying back could alter their
        // last digits. Other origins have only the used value to start from: with a typedPerUsed
        // of 1000, a used 1.025 is shown as 1025 = 1.025, each with its unit.
        const double typed = origin == "default" ? static_cast<double>(f.defaultValue)
                             : origin == "typed" ? r.real
                                                 : *v.used * f.typedPerUsed;
        line.used = withUnit(typed, f.unit) + " = " + withUnit(*v.used, f.usedUnit);
      } else {
        line.used = withUnit(*v.used, f.usedUnit);
      }
    }
    // Outside the test of v.used, so a number with no used value still shows its origin.
    if (std::string(v.origin) != "typed") line.used += std::string("  ") + v.origin;
  }
  return line;
}

// The text form of one deck; with several decks each finding names its deck.
void printText(const DeckCheck& check, bool colour, Finding::Level least, bool severalDecks) {
  const Text t(colour);
  std::printf("%s\n", t.paint("1", std::string("zevivad-check: ") + check.deckName).c_str());
  std::vector<FieldLine> lines;
  for (const FieldView& v : check.fields) lines.push_back(fieldLine(v, t));
  // One turn for each run of rows with the same card. There is no step in the loop's head: the
  // printing loop at the bottom moves i up to end. Rows of a card must stand together in
  // check.fields, or the card would get a second table.
  for (std::size_t i = 0; i < lines.size();) {
    const int card = lines[i].card;
    std::size_t end = i;
    // The starting widths are no less than the lengths of the headings, so a card with short
    // entries still lines up under them.
    std::size_t widths[4] = {7, 5, 5, 4};
    for (; end < lines.size() && lines[end].card == card; ++end) {
      widths[0] = std::max(widths[0], lines[end].columns.size());
      widths[1] = std::max(widths[1], lines[end].symbol.size());
      widths[2] = std::max(widths[2], lines[end].text.size());
      widths[3] = std::max(widths[3], lines[end].read.size());
    }
    std::printf("\n%s\n", t.paint("1", cardName(card)).c_str());
    auto row = [&](const std::string& a, const std::string& b, const std::string& c, const std::string& d,
                   const std::string& e, const std::string& f) {
      std::string out = "  ";
      // The first pair names its type and the bare braces after it take the same one. The edit
      // column has the fixed width 5; the last column, f, is appended without padding.
      for (auto [text, width] :
           {std::pair{a, widths[0]}, {b, widths[1]}, {c, std::size_t{5}}, {d, widths[2]}, {e, widths[3]}}) {
        out += text;
        // Pads to the width and two blanks more: "21-30" in a column of width 7 gets 4. A text
        // longer than that, possible in the fixed edit column, still gets two, and the test keeps
        // the unsigned subtraction from wrapping.
        out.append(width + 2 > text.size() ? width + 2 - text.size() : 2, ' ');
      }
      out += f;
      while (!out.empty() && out.back() == ' ') out.pop_back();
      out += '\n';
      std::fwrite(out.data(), 1, out.size(), stdout);
    };
    row("columns", "field", "edit", "text", "read", "used");
    for (; i < end; ++i)
      row(lines[i].columns, lines[i].symbol, lines[i].edit, lines[i].text, lines[i].read, lines[i].used);
  }
  if (const auto& failure = check.inspection.failure) {
    const std::string report = reportOnOneLine(failure->report);
    // The place is built up as far as it is known: no card gives no place, a card without columns
    // its name alone. The c_str() pointers are into temporaries that last until this whole printf
    // statement ends, so they must not be moved into variables before it.
    std::printf("\n%s %s%s\n", t.paint("1;31", "cannot be read through:").c_str(),
                failure->card ? (cardName(failure->card) +
                                 (failure->first ? std::string(" ") + std::to_string(failure->first) +
                                                       std::string("-") + std::to_string(failure->last)
                                                 : std::string()) +
                                 ": ")
                                    .c_str()
                              : "",
                report.c_str());
  }
  // The heading is printed only if at least one quantity has a value, so a deck that yields none
  // gets no empty section.
  bool anyDerived = false;
  for (const DerivedQuantity& q : check.derived) anyDerived = anyDerived || q.value;
  if (anyDerived) {
    std::printf("\n%s\n", t.paint("1", "Derived quantities").c_str());
    for (const DerivedQuantity& q : check.derived) {
      if (!q.value) continue;
      // Ten significant digits: a form coefficient of a hull scaled in its
      // dimensions shows as its base's, without the last bit's noise.
      char rounded[32];
      // The rounded text is parsed back so that number gets the rounded value: 0.59999999999999
      // becomes "0.6" and then 0.6. The longest text "%.10g" writes fits the 32 characters with
      // room to spare.
      std::snprintf(rounded, sizeof rounded, "%.10g", *q.value);
      std::printf("  %-8s %-22s %-6s %s\n", q.name, number(std::strtod(rounded, nullptr)).c_str(),
                  std::string(q.unit) == "-" ? "" : q.unit, q.meaning);
    }
  }
  // The ranges quoted for the method's data sample, the deck's values
  // against them ("*" outside).
  if (const auto q = sampleQuantitiesOf(check)) {
    std::printf("\n%s\n", t.paint("1", "Ranges of the method's data sample").c_str());
    std::printf("  %-28s %-14s %-16s %-14s %s\n", "ship type", "Fn at most", "CP", "L/B", "B/T");
    // Row k of the comparison belongs to kSampleRanges[k], and its four entries stand in the order
    // of the headings: Fn, CP, L/B, B/T.
    const auto compared = compareWithSample(*q);
    for (std::size_t k = 0; k < compared.size(); ++k) {
      const auto& c = compared[k];
      char cells[4][40];
      // The star is made part of the cell before the cell is padded, so a value outside its range
      // does not push the next column along. For Fn only the upper limit is shown.
      std::snprintf(cells[0], sizeof cells[0], "%.2f%s", c[0].high, c[0].inside ? "" : " *");
      for (int i = 1; i < 4; ++i)
        std::snprintf(cells[i], sizeof cells[i], "%.2f-%.2f%s", c[i].low, c[i].high, c[i].inside ? "" : " *");
      std::printf("  %-28s %-14s %-16s %-14s %s\n", kSampleRanges[k].type, cells[0], cells[1], cells[2], cells[3]);
    }
    std::printf("  %-28s %-14.3f %-16.3f %-14.2f %.2f   (* outside)\n", "this deck", q->Fn, q->CP, q->LB, q->BT);
  }
  std::printf("\n%s\n", t.paint("1", "Findings").c_str());
  bool any = false;
  for (const Finding& f : check.findings) {
    // Hides the finding from the list only. The totals in the last line come from the check
    // itself, so "none" can stand above a count that is not zero when --level leaves findings out.
    if (!isShown(f, least)) continue;
    any = true;
    std::string where;
    if (f.card)
      where = cardName(f.card) + std::string(" ") + std::to_string(f.first) + std::string("-") +
              std::to_string(f.last) + " ";
    const char* paint = f.level == Finding::Level::Error ? "1;31" : f.level == Finding::Level::Warning ? "1;33" : "36";
    // Padded before it is painted: printf counts the escape codes as characters, so a width
    // applied to the painted text would come out short on the screen.
    char level[16];
    std::snprintf(level, sizeof level, "%-7s", levelName(f.level));
    std::printf("  %s%s %-17s %s%s\n", severalDecks ? (check.deckName + ": ").c_str() : "",
                t.paint(paint, level).c_str(), f.code.c_str(), where.c_str(), f.message.c_str());
  }
  if (!any) std::printf("  none\n");
  auto counted = [](int n, const char* what) { return std::to_string(n) + " " + what + (n == 1 ? "" : "s"); };
  std::printf("%s, %s, %s\n", counted(check.count(Finding::Level::Error), "error").c_str(),
              counted(check.warnings(), "warning").c_str(), counted(check.count(Finding::Level::Note), "note").c_str());
}

}  // namespace

static int body(int argc, char** argv) {
  const CommandLine line = commandLineOrEnd(argc, argv, kProgram, kUsage, {{"json"}, {"level", true}});
  installInterruptHandling();
  if (line.operands().empty()) endWithUsageError(kProgram, "no deck given");
  Finding::Level least = Finding::Level::Note;
  if (line.has("level")) {
    const std::string level = line.value("level");
    if (level == "error") least = Finding::Level::Error;
    else if (level == "warning") least = Finding::Level::Warning;
    else if (level != "note") endWithUsageError(kProgram, "--level takes error, warning or note, not '" + level + "'");
  }
  const bool json = line.has("json");
  const bool several = line.operands().size() > 1;
  SystemFileSystem files;
  int status = 0;
  Json list = Json::array();
  bool first = true;
  for (const std::string& deck : line.operands()) {
    // A deck that cannot be opened: one line, nothing of it on the
    // standard output.
    OpenError error{};
    if (!files.openForReading(deck, &error)) {
      std::fprintf(stderr, "%s: %s\n", kProgram, reportOnOneLine(failureReport(Failure::open(error, deck))).c_str());
      status = 2;
      continue;
    }
    const DeckCheck check = checkDeck(files, deck);
    if (json) {
      list.push_back(checkJson(check, least));
    } else {
      if (!first) std::printf("\n");
      printText(check, ::isatty(1) == 1, least, several);
    }
    first = false;
    status = std::max(status, !check.readThrough() ? 2 : check.warnings() > 0 ? 1 : 0);
  }
  asUtf8(list);
  if (json && !list.empty()) std::printf("%s\n", (several ? list : list[0]).dump(2).c_str());
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) endWithFailure(Failure::file(FailureCode::F6503, Statement::Write, "stdout"));
  return status;
}

int main(int argc, char** argv) { return zevivad::runGuarded("zevivad-check", body, argc, argv); }
