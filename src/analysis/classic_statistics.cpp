#include "analysis/classic_statistics.hpp"

#include "stats/evaluate_record.hpp"
#include "stats/fault.hpp"
#include "stats/study_record.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <variant>

namespace analysis {
namespace {

std::string message_of(stats::FloatFault fault) {
  switch (fault) {
  case stats::FloatFault::divide_by_zero:
    return "the classic method divides by zero";
  case stats::FloatFault::overflow:
    return "the classic method overflows its 32-bit reals";
  case stats::FloatFault::invalid:
    break;
  }
  return "the classic method cannot take these values (counts of 2^30 or more)";
}

std::string message_of(const stats::MathError &error) {
  return std::string("the classic method fails in ") + error.function_name;
}

// The dialogue's p-value and power come from series summed in 32-bit reals, which can overshoot
// 1 by a unit in the last place: 1 - s, or (1 - s) / 2, is then a little below 0 (-1.19e-07).
// Such a rounding is given as the probability it stands for, held within [0, 1].
double within_zero_and_one(float probability) {
  return std::clamp(static_cast<double>(probability), 0.0, 1.0);
}

} // namespace

RecordResults classic_results(float O, float E, const StudyDesign &design) {
  stats::StudyRecord record{};
  record.zalpha = static_cast<float>(design.zalpha);
  record.smr_theor = static_cast<float>(design.smr_theor);
  record.observed = O;
  record.expected = E;
  if (const std::optional<stats::Fault> fault = stats::evaluate_record(record)) {
    throw ClassicFault(std::visit([](const auto &what) { return message_of(what); }, *fault));
  }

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
