// The dialogue's report of arithmetic the statistics could not carry out for a record.
//
// Owns report_math_fault, which the program's entry calls with the fault the dialogue returns:
// the run ends with its M report. The statistics and the record I/O layer know nothing of each
// other; this is the only place that joins them.
#pragma once

#include "stats/fault.hpp"

namespace app {

// Writes the fault's run-time report and ends the run.
[[noreturn]] void report_math_fault(const stats::Fault &fault);

} // namespace app
