// The cohort mode's options: the roster and its columns, the reference rates and their unit,
// the groupings (--by, --since-entry), the stratified table, and the test and limits of each
// row, checked and settled; and its section of --help. Called by the option parser.
#pragma once

#include "cli/options/given_options.hpp"

#include <string_view>

namespace cli {

// Settles the cohort mode's settings from the options given. Throws CommandLineError for
// anything invalid.
void settle_cohort(Settings &settings, const GivenOptions &given);

// The cohort mode's section of --help.
std::string_view cohort_help_section();

} // namespace cli
