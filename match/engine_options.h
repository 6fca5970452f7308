#pragma once
// An engine on a companion's command line, as zevivad-match and
// zevivad-plot take it:
//   --mcr KW --rpm N [--sea-margin PCT] [--engine-margin PCT]
//   [--light-running PCT] [--shaft-efficiency E]

#include <optional>
#include <vector>

#include "cli/command_line.h"
#include "match/engine_match.h"

namespace zevivad {

// The options' rules, for commandLineOrEnd beside a program's own.
std::vector<OptionRule> engineOptionRules();

// The engine of the command line; nothing when neither --mcr nor --rpm is
// given and the engine is not required. A mistake (one of the two alone, a
// value that is no number, a margin out of bounds) ends the program as a
// usage mistake.
std::optional<EngineSettings> engineOrEnd(const CommandLine& line, const char* program, bool required);

}  // namespace zevivad
