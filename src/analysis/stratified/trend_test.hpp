// The test for a trend of the SMR over ordered categories (Breslow and Day, Statistical Methods
// in Cancer Research vol. II, IARC 1987, ch. 3): with scores x_i and the expected counts scaled
// to the pooled SMR, E*_i = SMR E_i (so that they sum to the deaths observed),
//   X^2 = (sum x_i (O_i - E*_i))^2 / (sum x_i^2 E*_i - (sum x_i E*_i)^2 / sum E*_i)
// on one degree of freedom; the sign of the numerator's sum gives the direction. Pure
// arithmetic; called by the command line's pools.
#pragma once

#include "analysis/stratified/stratum.hpp"

#include <optional>
#include <span>

namespace analysis {

enum class TrendDirection { increasing, decreasing, none };

struct TrendTest {
  double chi_square = 0.0;
  double p_value = 1.0;
  TrendDirection direction = TrendDirection::none;
};

// The test over the strata, each with E_i > 0 and its score; none when it is not defined: no
// death in the pool, every stratum with the same score, or scores whose sums leave the double
// range.
std::optional<TrendTest> trend_test(std::span<const Stratum> strata);

} // namespace analysis
