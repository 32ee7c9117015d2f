// The planning mode: expected deaths needed, smallest detectable SMR, or a power table with
// its power-curve plot, written as a table like the batch tables. Called by the command line's
// entry.
#pragma once

#include "cli/options/options.hpp"

namespace cli {

// Returns the exit status, 0; failures throw CommandLineError.
int run_plan(const Settings &settings);

} // namespace cli
