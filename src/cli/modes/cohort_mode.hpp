// The cohort mode: from a roster of persons and reference rates to SMRs. Streams the roster
// through the person-years engine (analysis/person_years), then writes one row per cause, group
// and band of time since entry with its person-years, O, E and the figures of the batch table,
// and, when asked, the stratified table. Called by the command line's entry.
#pragma once

#include "cli/options/options.hpp"

namespace cli {

// Returns the exit status: 0, or 2 when invalid lines were reported. Other failures throw
// CommandLineError.
int run_cohort(const Settings &settings);

} // namespace cli
