// The dialogue's own figures for a record (its limit tables and approximations, its p-value
// rule, its power), computed by the statistics library and given at full precision, so that a
// batch table reproduces an earlier results file. Called by the batch table.
#pragma once

#include "analysis/record_results.hpp"

#include <stdexcept>

namespace analysis {

// Arithmetic the statistics could not carry out for a record (for instance a count of 2^30 or
// more): the caller reports it with the record's place.
class ClassicFault : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The figures of the record as the dialogue computes them from 32-bit inputs: O and E as the
// dialogue would read them, zalpha and the theoretical SMR from the design. The limits are
// always at 95%. Arithmetic the statistics cannot carry out throws ClassicFault with its message
// (the command line never shows the dialogue's run-time reports). p_one_sided is the dialogue's
// p-value and power its power, each held within [0, 1] against the overshoot of its 32-bit series;
// zpower carries its sign; the two-sided p-values and the exact power are not part of this method
// and stay empty.
RecordResults classic_results(float O, float E, const StudyDesign &design);

} // namespace analysis
