#include "analysis/stratified/trend_test.hpp"

#include "analysis/stratified/count_sums.hpp"
#include "analysis/stratified/heterogeneity_test.hpp"

#include <algorithm>
#include <cmath>

namespace analysis {
namespace {

// A sum of terms whose size is S carries rounding errors up to about this much of S.
constexpr double rounding_of_sums = 1e-12;

} // namespace

// Both sums are taken about the E-weighted mean score m = sum x_i E_i / sum E_i, which leaves
// them unchanged (sum (O_i - E*_i) = 0 and the variance is shift-free) and keeps their digits:
//   sum x_i (O_i - E*_i) = sum (x_i - m) O_i,   variance = SMR sum E_i (x_i - m)^2.
std::optional<TrendTest> trend_test(std::span<const Stratum> strata) {
  CountSums sums;
  double weighted_scores = 0.0;
  for (const Stratum &stratum : strata) {
    sums.add(stratum.observed, stratum.expected);
    weighted_scores += stratum.score * stratum.expected;
  }
  const bool one_score = std::all_of(strata.begin(), strata.end(), [&](const Stratum &stratum) {
    return stratum.score == strata.front().score;
  });
  if (sums.observed() == 0.0 || one_score) {
    return std::nullopt;
  }
  const double mean_score = weighted_scores / sums.expected();
  double departure = 0.0;
  double departure_size = 0.0; // the sum of the terms' sizes, for the rounding of departure
  double spread = 0.0;
  for (const Stratum &stratum : strata) {
    const double centred = stratum.score - mean_score;
    departure += centred * stratum.observed;
    departure_size += std::fabs(centred * stratum.observed);
    spread += centred * centred * stratum.expected;
  }
  // Counts in proportion to E leave only the rounding of the mean score: no departure at all.
  if (std::fabs(departure) <= rounding_of_sums * departure_size) {
    departure = 0.0;
  }
  const double variance = sums.observed() / sums.expected() * spread;
  TrendTest test;
  test.chi_square = departure * departure / variance;
  // No spread of the scores, or scores so far apart that the sums leave the double range.
  if (!(variance > 0.0) || !std::isfinite(variance) || !std::isfinite(test.chi_square)) {
    return std::nullopt;
  }
  test.p_value = chi_square_upper_tail(test.chi_square, 1.0);
  test.direction = departure > 0.0   ? TrendDirection::increasing
                   : departure < 0.0 ? TrendDirection::decreasing
                                     : TrendDirection::none;
  return test;
}

} // namespace analysis
