#include "cli/planning.hpp"

#include "cli/command_line_error.hpp"
#include "cli/exact_statistics.hpp"

#include <boost/math/policies/policy.hpp>
#include <boost/math/special_functions/erf.hpp>
#include <boost/math/special_functions/gamma.hpp>

#include <cmath>

namespace cli {
namespace {

using Policy = boost::math::policies::policy<boost::math::policies::promote_double<false>>;
const Policy policy{};

// No planning answer needs more critical counts than this; studies that large are beyond
// planning by either method (the caller keeps E_sqrt far below it).
constexpr double largest_critical_count = 1e8;

// The largest E whose critical count is c: where P(X >= c | E) = alpha.
double last_expected_with_count(double c, double alpha) {
  return boost::math::gamma_p_inv(c, alpha, policy);
}

// The Poisson mean at which P(X >= c) equals p.
double mean_with_upper_tail(double c, double p) { return boost::math::gamma_p_inv(c, p, policy); }

} // namespace

double normal_quantile(double p) {
  return -std::sqrt(2.0) * boost::math::erfc_inv(2.0 * p, policy);
}

double sqrt_expected_needed(double smr, double power, double zalpha) {
  const double deviate = (zalpha + normal_quantile(power)) / (2.0 * (std::sqrt(smr) - 1.0));
  return deviate * deviate;
}

double exact_expected_needed(double smr, double power, double zalpha) {
  const double alpha = one_sided_alpha(zalpha);
  for (double c = 1.0; c <= largest_critical_count; c += 1.0) {
    const double stretch_end = last_expected_with_count(c, alpha);
    if (poisson_tails(c, stretch_end * smr).upper >= power) {
      return mean_with_upper_tail(c, power) / smr;
    }
  }
  throw CommandLineError("the exact test needs more expected deaths than can be planned");
}

double sqrt_detectable_smr(double E, double power, double zalpha) {
  const double root = 1.0 + (zalpha + normal_quantile(power)) / (2.0 * std::sqrt(E));
  return root * root;
}

double exact_detectable_smr(double E, double power, double zalpha) {
  return mean_with_upper_tail(critical_count(E, zalpha), power) / E;
}

double sqrt_power(double E, double smr, double zalpha) {
  return normal_upper_tail(sqrt_zpower(E, smr, zalpha));
}

} // namespace cli
