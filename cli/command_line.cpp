#include "cli/command_line.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cli/program_end.h"

namespace zevivad {

std::optional<std::string> CommandLine::parse(int argc, char** argv, const std::vector<OptionRule>& rules) {
  auto find = [&](const std::string& name) -> const OptionRule* {
    for (const auto& rule : rules)
      if (rule.name == name) return &rule;
    return nullptr;
  };
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      operands_.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    std::string name;
    std::optional<std::string> inlineValue;
    if (arg.rfind("--", 0) == 0) {
      name = arg.substr(2);
      if (auto eq = name.find('='); eq != std::string::npos) {
        inlineValue = name.substr(eq + 1);
        name.resize(eq);
      }
    } else {
      name = arg.substr(1);
      if (name.size() > 1) {  // -ofile
        inlineValue = name.substr(1);
        name.resize(1);
      }
    }
    const std::string shown = (name.size() == 1 ? "-" : "--") + name;
    const OptionRule* rule = find(name);
    if (rule == nullptr) return "unknown option " + shown;
    std::vector<std::string>& slot = values_[name];
    if (!slot.empty() && !rule->repeatable) return "option " + shown + " given twice";
    if (!rule->takesValue) {
      if (inlineValue) return "option " + shown + " takes no value";
      slot.push_back("");
      continue;
    }
    if (inlineValue) {
      slot.push_back(*inlineValue);
    } else {
      if (i + 1 >= argc) return "option " + shown + " needs a value";
      slot.push_back(argv[++i]);
    }
  }
  return std::nullopt;
}

std::string CommandLine::value(const std::string& name, const std::string& fallback) const {
  auto it = values_.find(name);
  return it == values_.end() || it->second.empty() ? fallback : it->second.back();
}

const std::vector<std::string>& CommandLine::values(const std::string& name) const {
  static const std::vector<std::string> none;
  auto it = values_.find(name);
  return it == values_.end() ? none : it->second;
}

bool asksForHelp(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) return false;
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return true;
  }
  return false;
}

bool asksForVersion(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) return false;
    if (std::strcmp(argv[i], "--version") == 0) return true;
  }
  return false;
}

void answerAndEnd(const std::string& text) {
  if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0 || std::ferror(stdout))
    endWithFailure(Failure::file(FailureCode::F6503, Statement::Write, "stdout"));
  std::exit(0);
}

CommandLine commandLineOrEnd(int argc, char** argv, const char* program, const char* usage,
                             const std::vector<OptionRule>& rules, bool usageOnError) {
  if (asksForHelp(argc, argv)) answerAndEnd(usage);
  if (asksForVersion(argc, argv)) answerAndEnd(std::string(program) + " " + ZEVIVAD_VERSION + "\n");
  CommandLine line;
  if (auto error = line.parse(argc, argv, rules)) {
    if (usageOnError) std::fputs(usage, stderr);
    endWithUsageError(program, *error);
  }
  return line;
}

std::string outputName(const CommandLine& line, const char* program, const char* what) {
  if (line.has("o") && line.value("o").empty()) endWithUsageError(program, std::string("-o needs ") + what);
  return line.value("o");
}

const std::string& onlyDeck(const CommandLine& line, const char* program, const char* usage) {
  if (line.operands().size() != 1) {
    if (usage != nullptr) std::fputs(usage, stderr);
    endWithUsageError(program, line.operands().empty() ? "no deck given" : "more than one deck given");
  }
  return line.operands()[0];
}

double numberOrEnd(const CommandLine& line, const char* option, const char* program) {
  const std::string text = line.value(option);
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0' || !std::isfinite(v))
    endWithUsageError(program, std::string("--") + option + " takes a number, not '" + text + "'");
  return v;
}

}  // namespace zevivad
