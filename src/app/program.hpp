// The program as a whole: the command line or the dialogue, by the first argument.
//
// Owns run_program, which main calls; tests call it too, in a child process, to run the real
// program under a table of calls of their own.
#pragma once

namespace app {

// Runs the command line and returns its exit status, or runs the dialogue, which ends the
// process itself (status 0, or 1 after a run-time error report).
int run_program(int argc, char **argv);

} // namespace app
