// The batch-table mode: reads every record of the data tables, gives its figures by the chosen
// method and writes one output table; streamed in blocks, computed on two threads. Called by
// the command line's entry.
#pragma once

#include "cli/options/options.hpp"

namespace cli {

// Returns the exit status: 0, or 2 when invalid lines were reported. Other failures throw
// CommandLineError.
int run_batch_table(const Settings &settings);

} // namespace cli
