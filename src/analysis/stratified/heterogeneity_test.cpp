/*
 * Tests whether strata share a common SMR. It sums O and E with compensated summation, takes the
 * pooled SMR, and adds each stratum's (O - fitted)^2 / fitted. The total is referred to chi-square
 * on k - 1 degrees of freedom. When any fitted count falls below 5, it also asks exact_homogeneity
 * for the exact p-value, which may come back empty.
 */
#include "analysis/stratified/heterogeneity_test.hpp"

#include "analysis/math_policy.hpp"
#include "analysis/stratified/count_sums.hpp"
#include "analysis/stratified/exact_homogeneity.hpp"

#include <algorithm>
#include <cmath>

namespace analysis {

double chi_square_upper_tail(double statistic, double degrees_of_freedom) {
  return cdf(complement(ChiSquared(degrees_of_freedom), statistic));
}

std::optional<HeterogeneityTest> heterogeneity_test(std::span<const Stratum> strata) {
  if (strata.size() < 2) {
    return std::nullopt;
  }
  CountSums sums;
  for (const Stratum &stratum : strata) {
    sums.add(stratum.observed, stratum.expected);
  }
  HeterogeneityTest test;
  test.degrees_of_freedom = static_cast<double>(strata.size() - 1);
  const double smr = sums.observed() / sums.expected();
  // With no deaths every fitted count would be zero and each term 0/0, so chi_square stays 0 and
  // p_value keeps its default of 1.
  if (smr == 0.0) {
    test.p_exact = 1.0; // one outcome only: no death anywhere
    return test;
  }
  double smallest_fitted = smr * strata.front().expected;
  for (const Stratum &stratum : strata) {
    const double fitted = smr * stratum.expected;
    const double difference = stratum.observed - fitted;
    test.chi_square += difference * difference / fitted;
    smallest_fitted = std::min(smallest_fitted, fitted);
  }
  // A statistic beyond the double range (a count against a fitted count of 1e-298) is far in
  // the tail.
  if (!std::isfinite(test.chi_square)) {
    test.p_value = 0.0;
    return test;
  }
  test.p_value = chi_square_upper_tail(test.chi_square, test.degrees_of_freedom);
  // p_exact stays empty when every fitted count is at least 5, or when the enumeration declines.
  if (smallest_fitted < smallest_fitted_for_chi_square) {
    test.p_exact = exact_homogeneity_p(strata, test.chi_square);
  }
  return test;
}

} // namespace analysis
