// The command line's entry: options in, one mode run, an exit status out. Called by the
// program's main when the first argument is an option.
#pragma once

namespace cli {

// True when the arguments ask for the command line rather than the dialogue: the first begins
// with "--", or is "-h".
bool wants_command_line(int argc, const char *const *argv);

// Runs the command line and returns the exit status: 0, or 2 after an error reported on
// standard error as one line beginning "smrpower: ".
int run_command_line(int argc, const char *const *argv);

} // namespace cli
