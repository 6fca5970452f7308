#pragma once
// The command line of a companion program: options before, between or after
// the operands, "--name value", "--name=value" or "-o value" for an option
// with a value, "--" ending the options. A mistake is one line for the user
// and nothing else:
//
//   {"--json", "ship.dat"}       -> flag json, operand ship.dat
//   {"-o", "out.csv", "ship.dat"} -> value o = out.csv
//   {"--jobs"}                   -> "option --jobs needs a value"
//   {"--colour"}                 -> "unknown option --colour"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zevivad {

struct OptionRule {
  std::string name;  // without dashes: "json", "o", "speed"
  bool takesValue = false;
  bool repeatable = false;
};

class CommandLine {
 public:
  // Nothing, or the one-line message of the first mistake.
  std::optional<std::string> parse(int argc, char** argv, const std::vector<OptionRule>& rules);

  bool has(const std::string& name) const { return values_.count(name) != 0; }
  // The option's last value, or fallback.
  std::string value(const std::string& name, const std::string& fallback = "") const;
  const std::vector<std::string>& values(const std::string& name) const;
  const std::vector<std::string>& operands() const { return operands_; }

 private:
  std::map<std::string, std::vector<std::string>> values_;
  std::vector<std::string> operands_;
};

// "--help" or "-h" anywhere before "--"; "--version" likewise.
bool asksForHelp(int argc, char** argv);
bool asksForVersion(int argc, char** argv);

// The text on the standard output and status 0, or, when it cannot be
// written, the failure report of the write (F6503) and its status.
[[noreturn]] void answerAndEnd(const std::string& text);

// A companion's command line, or its end: --help prints the usage and
// exits 0; a mistake is one line and status 2 (with the usage before it on
// the standard error output when usageOnError).
CommandLine commandLineOrEnd(int argc, char** argv, const char* program, const char* usage,
                             const std::vector<OptionRule>& rules, bool usageOnError = false);

// The value of -o: empty when not given; given empty, the end as a usage
// mistake ("-o needs a file name", or `what` instead of "a file name").
std::string outputName(const CommandLine& line, const char* program, const char* what = "a file name");

// The value of the option (its name without dashes) as a finite number, or
// the end as a usage mistake: "--rpm takes a number, not '14o'".
double numberOrEnd(const CommandLine& line, const char* option, const char* program);

// The one deck the command line names, or the end as a usage mistake.
const std::string& onlyDeck(const CommandLine& line, const char* program, const char* usage = nullptr);

}  // namespace zevivad
