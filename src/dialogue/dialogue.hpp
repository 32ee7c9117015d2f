// The interactive run: banner, the two questions, the record loop and the closing steps.
//
// Owns run_dialogue and the one DialogueState of the run. Called by the program's entry, after
// the run-time has started; writes and reads through recio, evaluates through stats.
#pragma once

#include "stats/fault.hpp"

namespace dialogue {

// Runs the whole interactive run, ending the process through stop_run or a run-time error
// report. Returns only with the fault of a record whose arithmetic cannot be carried out, at
// once, before anything of that record is written: the caller reports it, which ends the run.
[[nodiscard]] stats::Fault run_dialogue();

} // namespace dialogue
