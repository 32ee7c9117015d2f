// The plan mode's options: which of --smr, --expected and --power it answers from the other
// two, each list checked, and the plot; and its section of --help. Called by the option parser.
#pragma once

#include "cli/options/given_options.hpp"

#include <string_view>

namespace cli {

// Settles the plan mode's settings from the options given. Throws CommandLineError for anything
// invalid.
void settle_plan(Settings &settings, const GivenOptions &given);

// The plan mode's section of --help.
std::string_view plan_help_section();

} // namespace cli
