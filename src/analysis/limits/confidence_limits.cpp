#include "analysis/limits/confidence_limits.hpp"

#include "analysis/math_policy.hpp"
#include "analysis/monotone_root.hpp"

#include <algorithm>
#include <cmath>

namespace analysis {
namespace {

// z = Phi^-1(1 - alpha/2), the normal deviate of a two-sided level.
double two_sided_deviate(double level) {
  return quantile(complement(Normal(), (1.0 - level) / 2.0));
}

} // namespace

// The mid-P tail P(X > O) + P(X = O) / 2 grows with mu and lies between P(X >= O + 1) and
// P(X >= O): the lower limit lies between the means at which those two reach alpha / 2, which
// are Garwood's lower limits of O and O + 1 (gamma quantiles). The upper limit likewise lies
// between Garwood's upper limits of O - 1 and O.
MeanLimits mid_p_limits(double O, double level) {
  const double half_alpha = (1.0 - level) / 2.0;
  if (O == 0.0) {
    return {0.0, -std::log(1.0 - level)};
  }
  const auto lower_excess = [O, half_alpha](double mu) {
    const PoissonTails tails = poisson_tails(O, mu);
    return tails.upper - tails.point / 2.0 - half_alpha;
  };
  const auto upper_excess = [O, half_alpha](double mu) {
    const PoissonTails tails = poisson_tails(O, mu);
    return tails.lower - tails.point / 2.0 - half_alpha;
  };
  const double lower = monotone_root(lower_excess, quantile(Gamma(O), half_alpha),
                                     quantile(Gamma(O + 1.0), half_alpha));
  const double upper = monotone_root(upper_excess, quantile(complement(Gamma(O), half_alpha)),
                                     quantile(complement(Gamma(O + 1.0), half_alpha)));
  return {lower, upper};
}

MeanLimits byar_limits(double O, double level) {
  const double z = two_sided_deviate(level);
  const auto cube = [](double x) { return x * x * x; };
  double lower = 0.0;
  if (O > 0.0) {
    lower = std::max(0.0, O * cube(1.0 - 1.0 / (9.0 * O) - z / (3.0 * std::sqrt(O))));
  }
  const double next = O + 1.0;
  const double upper = next * cube(1.0 - 1.0 / (9.0 * next) + z / (3.0 * std::sqrt(next)));
  return {lower, upper};
}

MeanLimits score_limits(double O, double level) {
  const double z = two_sided_deviate(level);
  const double upper = O + z * z / 2.0 + z * std::sqrt(O + z * z / 4.0);
  return {O * (O / upper), upper};
}

MeanLimits mean_limits(LimitMethod method, double O, double level) {
  switch (method) {
  case LimitMethod::mid_p:
    return mid_p_limits(O, level);
  case LimitMethod::byar:
    return byar_limits(O, level);
  case LimitMethod::score:
    return score_limits(O, level);
  case LimitMethod::exact:
    break;
  }
  return garwood_limits(O, level);
}

} // namespace analysis
