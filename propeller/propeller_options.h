#pragma once
// A propeller's design condition and bounds on a companion's command line,
// as zevivad-propeller and zevivad-plot take them:
//   --speed V --rpm N | --speed V --diameter D | --mcr KW --rpm N [margins]
//   [--blades Z,Z...] [--min-diameter D] [--max-diameter D] [--keller-k K]

#include <optional>
#include <vector>

#include "cli/command_line.h"
#include "propeller/propeller_design.h"

namespace zevivad {

// The options' rules (the engine's among them), for commandLineOrEnd beside
// a program's own.
std::vector<OptionRule> propellerOptionRules();

struct PropellerRequest {
  PropellerCondition condition;
  PropellerBounds bounds;
};

// The request of the command line; nothing when it names no condition and
// none is required. A mistake (two conditions, a half one, a value that is
// no number) ends the program as a usage mistake.
std::optional<PropellerRequest> propellerOrEnd(const CommandLine& line, const char* program, bool required);

}  // namespace zevivad
