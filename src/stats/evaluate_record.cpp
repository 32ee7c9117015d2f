#include "stats/evaluate_record.hpp"

#include "stats/checked_math.hpp"
#include "stats/normal.hpp"
#include "stats/poisson_limits.hpp"
#include "stats/poisson_p_value.hpp"
#include "stats/square_root_zpower.hpp"

#include <cstdint>

namespace stats {
namespace {

constexpr std::int32_t limits_confidence_level = 95;

// The power is P(Z > Zpower) for a standard normal Z (square_root_zpower).
void fill_results(StudyRecord &record) {
  const float O = record.observed;
  const float E = record.expected;

  record.smr = store_float(checked_divide(O, E));
  const std::int32_t observed_count = truncate_to_count(O);

  poisson_limits(observed_count, E, limits_confidence_level, record.ci_lower, record.ci_upper);

  // Observed at least as many as expected: P(X >= count | mean E). Otherwise the tail is taken
  // the other way round: P(X >= truncated E | mean O), O untruncated.
  if (static_cast<double>(observed_count) >= static_cast<double>(E)) {
    record.p_value = poisson_p_value(observed_count, E);
  } else {
    const std::int32_t expected_count = truncate_to_count(E);
    record.p_value = poisson_p_value(expected_count, O);
  }

  const float root_e = store_float(checked_sqrt(E));
  record.zpower = store_float(square_root_zpower(record.zalpha, checked_sqrt(record.smr_theor),
                                                 static_cast<double>(root_e)));

  const double series = erf_series(zpower_magnitude(record));
  record.power =
      record.zpower < 0.0F ? store_float((series + 1.0) * 0.5) : store_float((1.0 - series) * 0.5);
}

} // namespace

std::optional<Fault> evaluate_record(StudyRecord &record) {
  StudyRecord evaluated = record;
  try {
    fill_results(evaluated);
  } catch (const FaultRaised &raised) {
    return raised.fault;
  }
  record = evaluated;
  return std::nullopt;
}

} // namespace stats
