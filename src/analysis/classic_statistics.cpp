#include "analysis/classic_statistics.hpp"

#include "stats/checked_math.hpp"
#include "stats/evaluate_record.hpp"
#include "stats/study_record.hpp"

#include <algorithm>
#include <string>

namespace analysis {
namespace {

[[noreturn]] void throw_float_fault(stats::FloatFault fault) {
  switch (fault) {
  case stats::FloatFault::divide_by_zero:
    throw ClassicFault("the classic method divides by zero");
  case stats::FloatFault::overflow:
    throw ClassicFault("the classic method overflows its 32-bit reals");
  case stats::FloatFault::invalid:
    break;
  }
  throw ClassicFault("the classic method cannot take these values (counts of 2^30 or more)");
}

[[noreturn]] void throw_math_error(stats::MathErrorKind, const char *function_name) {
  throw ClassicFault(std::string("the classic method fails in ") + function_name);
}

// The dialogue's p-value and power come from series summed in 32-bit reals, which can overshoot
// 1 by a unit in the last place: 1 - s, or (1 - s) / 2, is then a little below 0 (-1.19e-07).
// Such a rounding is given as the probability it stands for, held within [0, 1].
double within_zero_and_one(float probability) {
  return std::clamp(static_cast<double>(probability), 0.0, 1.0);
}

} // namespace

void install_classic_fault_handlers() {
  stats::set_math_fault_handlers({throw_float_fault, throw_math_error});
}

RecordResults classic_results(float O, float E, const StudyDesign &design) {
  stats::StudyRecord record{};
  record.zalpha = static_cast<float>(design.zalpha);
  record.smr_theor = static_cast<float>(design.smr_theor);
  record.observed = O;
  record.expected = E;
  stats::evaluate_record(record);

  RecordResults results;
  results.smr = record.smr;
  results.lower = record.ci_lower;
  results.upper = record.ci_upper;
  results.p_one_sided = within_zero_and_one(record.p_value);
  results.zpower = record.zpower;
  results.power = within_zero_and_one(record.power);
  return results;
}

} // namespace analysis
