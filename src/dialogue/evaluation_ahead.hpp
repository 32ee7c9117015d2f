// Evaluating the data file's records ahead, on a second thread.
//
// In the data-file mode every record has the same zalpha and theoretical SMR, and its
// evaluation is a function of its four inputs alone. While the main thread reads, edits and
// writes, a second thread reads on in the data file (a regular file only, by positioned reads
// that leave the unit's own position alone), converts the lines that begin with two plain
// numbers, and evaluates them into a ring. The main thread takes a result from the ring only
// when its inputs are, bit for bit, the ones it has just read itself; any other record it
// evaluates as it always has. The results, and so every byte, are the same either way.
//
// Owns the second thread and the ring; called by the dialogue.
#pragma once

#include "stats/fault.hpp"
#include "stats/study_record.hpp"

#include <optional>

namespace dialogue {

// Starts evaluating ahead in the regular file connected to the unit, from its start, with the
// record's zalpha and theoretical SMR; does nothing for any other file. Evaluation ahead
// already under way is stopped first.
void start_evaluating_ahead(int unit, const stats::StudyRecord &record);

// Stops evaluating ahead: on return the second thread no longer reads the file or the ring.
void stop_evaluating_ahead();

// Gives the record just read its results: from the ring when they were evaluated ahead for
// these very inputs, otherwise by evaluating it here. Returns the fault of a record that cannot
// be evaluated (never one of the second thread's), for the dialogue to report.
[[nodiscard]] std::optional<stats::Fault> evaluate_record_read(stats::StudyRecord &record);

} // namespace dialogue
