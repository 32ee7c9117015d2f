// Heterogeneity of the SMR across the strata of a pool (Breslow and Day, Statistical Methods in
// Cancer Research vol. II, IARC 1987, ch. 3): X^2 = sum over the k strata of
// (O_i - SMR E_i)^2 / (SMR E_i), SMR = sum O / sum E the pooled one, referred to the chi-square
// distribution on k - 1 degrees of freedom. Where a stratum's fitted count SMR E_i is below 5
// the chi-square approximation is doubtful, and the exact conditional p-value of
// exact_homogeneity is given beside it. Pure arithmetic; called by the command line's pools.
#pragma once

#include "analysis/stratified/stratum.hpp"

#include <optional>
#include <span>

namespace analysis {

struct HeterogeneityTest {
  double chi_square = 0.0;
  double degrees_of_freedom = 0.0; // k - 1
  double p_value = 1.0;            // P(chi-square on k - 1 df >= X^2)
  std::optional<double> p_exact;   // where a fitted count is below 5 and it can be enumerated
};

// The smallest fitted count SMR E_i below which the exact p-value is given too (Cochran's rule
// for the chi-square approximation).
inline constexpr double smallest_fitted_for_chi_square = 5.0;

// The test across the strata, each with E_i > 0; none for fewer than two strata. Without any
// death (SMR = 0) every stratum agrees with the pooled SMR: X^2 = 0, p = 1.
std::optional<HeterogeneityTest> heterogeneity_test(std::span<const Stratum> strata);

// P(chi-square on df degrees of freedom >= statistic), df > 0.
double chi_square_upper_tail(double statistic, double degrees_of_freedom);

} // namespace analysis
