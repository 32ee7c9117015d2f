// The termination step of the process-exit path, for tests and fuzz targets.
//
// A run-time report, stop_run and every other end of the run leave through exit_run, which
// runs the termination step (when one is set) before std::exit. A test or a fuzz target sets a
// step that throws, so that the end of a run comes back to it instead of ending its process.
// The record I/O layer defines the function; the program itself never calls it.
#pragma once

namespace recio {

using TerminationStep = void (*)(int status);

// Sets the step (nullptr: none) and returns the one set before.
TerminationStep set_termination_step(TerminationStep step);

} // namespace recio
