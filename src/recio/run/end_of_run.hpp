// The frame of every run: its start, the termination line, and the end of the run that the
// process-exit path runs.
//
// Owns runtime_startup, stop_run and end_of_run with its re-entry guard. The program's entry
// calls runtime_startup; the dialogue calls stop_run; the exit path runs end_of_run.
#pragma once

namespace recio {

// Connects the console records to standard input and output, installs the interrupt
// handlers, and registers end_of_run with the process-exit path.
void runtime_startup();

// Writes the termination line and ends the process with status 0.
[[noreturn]] void stop_run();

// Run by the process-exit path: stops every look-ahead scan, closes every connected unit in
// slot order, then writes the console's owed line end. A failure while closing is reported and
// stops the closing there; the process keeps the status it was ending with.
void end_of_run();

} // namespace recio
