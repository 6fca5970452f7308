#pragma once
// The ship and its engines on a companion's command line, as
// zevivad-efficiency and zevivad-plot --efficiency take them:
//   --type TYPE --dwt T --mcr KW [--mcr-limit KW] [--phase N] [--reduction PCT]
//   [--fuel F] [--aux-fuel F] [--sfc G] [--aux-sfc G] [--shaft-efficiency E]
//   [--fw F|standard] [--speeds V1:V2] [--rpm N [--sea-margin PCT] [--engine-margin PCT]]

#include <vector>

#include "cli/command_line.h"
#include "efficiency/efficiency_index.h"

namespace zevivad::efficiency {

// The options' rules, for commandLineOrEnd beside a program's own.
std::vector<OptionRule> efficiencyOptionRules();

// The settings of the command line, every value checked; a mistake ends the
// program as a usage mistake (one line, status 2).
EfficiencySettings efficiencyOrEnd(const CommandLine& line, const char* program);

}  // namespace zevivad::efficiency
