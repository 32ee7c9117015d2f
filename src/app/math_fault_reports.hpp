// The connection between the statistics' fault vector and the run-time error reports.
//
// Owns connect_math_faults_to_reports, which the program's entry calls once at start-up: from
// then on a division, store, conversion or math-function call that the statistics cannot carry
// out ends the run with its M report. The statistics and the record I/O layer know nothing of
// each other; this is the only place that joins them.
#pragma once

namespace app {

void connect_math_faults_to_reports();

} // namespace app
