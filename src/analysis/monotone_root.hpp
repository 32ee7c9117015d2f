// The root of a monotone function of one variable between two points that bracket it, by
// Boost.Math's TOMS 748 to about 50 bits, for the limits and plans that invert a Poisson tail.
// Pure arithmetic; called by the analysis only.
#pragma once

#include "analysis/math_policy.hpp"

#include <boost/math/tools/roots.hpp>

#include <cmath>
#include <cstdint>

namespace analysis {

// Where rounding leaves both ends on one side (the bracket a few units of the last place wide),
// the end nearer the root is the answer.
template <typename Function> double monotone_root(Function function, double low, double high) {
  const double at_low = function(low);
  const double at_high = function(high);
  if (!(low < high) || at_low == 0.0 || at_high == 0.0 || (at_low > 0.0) == (at_high > 0.0)) {
    return std::fabs(at_low) <= std::fabs(at_high) ? low : high;
  }
  std::uintmax_t iterations = 200;
  const auto [left, right] = boost::math::tools::toms748_solve(
      function, low, high, at_low, at_high, boost::math::tools::eps_tolerance<double>(50),
      iterations, math_policy::Double());
  return left + (right - left) / 2.0;
}

} // namespace analysis
