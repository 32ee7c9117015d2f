// The interactive run: banner, the two questions, the record loop and the closing steps.
//
// Owns run_dialogue and the one DialogueState of the run. Called by the program's entry, after
// the run-time has started; writes and reads through recio, evaluates through stats.
#pragma once

namespace dialogue {

// Runs the whole interactive run. Ends the process through stop_run or a run-time error
// report; never returns.
[[noreturn]] void run_dialogue();

} // namespace dialogue
