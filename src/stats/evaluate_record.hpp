// Evaluation of one study record: observed SMR, its confidence limits, the exact p-value and
// the power of the study to detect the theoretical SMR.
//
// Owns evaluate_record. Pure arithmetic through checked_math; called by the dialogue, the
// classic method of the command line and the tests.
#pragma once

#include "stats/fault.hpp"
#include "stats/study_record.hpp"

#include <optional>

namespace stats {

// Computes the six results of the record from its four inputs. No input is validated:
// arithmetic that cannot be carried out (E = 0, E < 0, smr_theor < 0, O / E beyond the 32-bit
// range, |O| or a truncated E of count_limit or more) stops the computation at the operation
// that faults, and its fault is returned with the record left as it was.
[[nodiscard]] std::optional<Fault> evaluate_record(StudyRecord &record);

} // namespace stats
