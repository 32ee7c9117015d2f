#include "analysis/exact_statistics.hpp"

#include "stats/square_root_zpower.hpp"

#include <boost/math/policies/policy.hpp>
#include <boost/math/special_functions/erf.hpp>
#include <boost/math/special_functions/gamma.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <vector>

namespace analysis {
namespace {

// Double precision throughout (no internal promotion to long double): the figures are printed
// to at most 17 digits and the library keeps them within a few units of the last place.
using Policy = boost::math::policies::policy<boost::math::policies::promote_double<false>>;
const Policy policy{};

// P(X >= c) for X Poisson with mean mu: the regularised lower incomplete gamma P(c, mu). The
// library's gamma function overflows only for a huge count with a mean far below it, where the
// tail is 0 to double precision.
double upper_tail_from(double c, double mu) {
  try {
    return c <= 0.0 ? 1.0 : boost::math::gamma_p(c, mu, policy);
  } catch (const std::overflow_error &) {
    return mu < c ? 0.0 : 1.0;
  }
}

// P(X <= O): the regularised upper incomplete gamma Q(O + 1, mu), 1 in the same corner.
double lower_tail_to(double O, double mu) {
  try {
    return boost::math::gamma_q(O + 1.0, mu, policy);
  } catch (const std::overflow_error &) {
    return mu < O ? 1.0 : 0.0;
  }
}

// P(X = O) = mu^O e^-mu / O!. The library's form is the accurate one; where its gamma function
// overflows (a huge O with a tiny mean) the probability is far below the double range, and
// its logarithm says so.
double point_probability(double O, double mu) {
  try {
    return boost::math::gamma_p_derivative(O + 1.0, mu, policy);
  } catch (const std::overflow_error &) {
    return std::exp(O * std::log(mu) - mu - boost::math::lgamma(O + 1.0, policy));
  }
}

// The limits depend on O and the level only, and a table's counts repeat: each thread keeps the
// limits of the small counts it has met, for the level it last used.
constexpr std::size_t cached_counts = 1 << 16;

struct LimitsCache {
  double level = -1.0;
  std::vector<MeanLimits> limits;
  std::vector<bool> known;
};

MeanLimits cached_garwood_limits(double O, double level) {
  if (O >= static_cast<double>(cached_counts)) {
    return garwood_limits(O, level);
  }
  thread_local LimitsCache cache;
  if (cache.level != level) {
    cache.level = level;
    cache.limits.assign(cached_counts, MeanLimits{0.0, 0.0});
    cache.known.assign(cached_counts, false);
  }
  const auto index = static_cast<std::size_t>(O);
  if (!cache.known[index]) {
    cache.limits[index] = garwood_limits(O, level);
    cache.known[index] = true;
  }
  return cache.limits[index];
}

} // namespace

MeanLimits garwood_limits(double O, double level) {
  const double half_alpha = (1.0 - level) / 2.0;
  const double lower = O == 0.0 ? 0.0 : boost::math::gamma_p_inv(O, half_alpha, policy);
  const double upper = boost::math::gamma_q_inv(O + 1.0, half_alpha, policy);
  return {lower, upper};
}

PoissonTails poisson_tails(double O, double mu) {
  return {upper_tail_from(O, mu), lower_tail_to(O, mu), point_probability(O, mu)};
}

double normal_upper_tail(double z) { return boost::math::erfc(z / std::sqrt(2.0), policy) / 2.0; }

double one_sided_alpha(double zalpha) { return normal_upper_tail(zalpha); }

// P(c, E) falls as c grows. A Cornish-Fisher estimate of the Poisson quantile,
// E + z sqrt(E) + (z^2 + 2) / 6 with z the normal deviate of alpha, starts the search, which then
// steps along the whole numbers until P(c - 1, E) > alpha >= P(c, E): usually two evaluations.
double critical_count(double E, double zalpha) {
  const double alpha = one_sided_alpha(zalpha);
  const double estimate = std::floor(E + zalpha * std::sqrt(E) + (zalpha * zalpha + 2.0) / 6.0);
  double c = std::max(1.0, estimate);
  while (c > 1.0 && upper_tail_from(c - 1.0, E) <= alpha) {
    c -= 1.0;
  }
  while (upper_tail_from(c, E) > alpha) {
    c += 1.0;
  }
  return c;
}

double exact_test_power(double E, double smr_theor, double zalpha) {
  return upper_tail_from(critical_count(E, zalpha), E * smr_theor);
}

double sqrt_zpower(double E, double smr_theor, double zalpha) {
  return stats::square_root_zpower(zalpha, std::sqrt(smr_theor), std::sqrt(E));
}

RecordResults exact_results(double O, double E, const StudyDesign &design) {
  const MeanLimits limits = cached_garwood_limits(O, design.level);
  const PoissonTails tails = poisson_tails(O, E);
  const double smaller_tail = std::min(tails.upper, tails.lower);

  RecordResults results;
  results.smr = O / E;
  results.lower = limits.lower / E;
  results.upper = limits.upper / E;
  results.p_one_sided = O >= E ? tails.upper : tails.lower;
  results.p_two_sided = std::min(1.0, 2.0 * smaller_tail);
  // Each tail holds P(X = O), so the mid-P is at least P(X = O); the bounds only catch rounding.
  results.p_mid_two_sided = std::clamp(2.0 * smaller_tail - tails.point, 0.0, 1.0);
  results.zpower = sqrt_zpower(E, design.smr_theor, design.zalpha);
  results.power = normal_upper_tail(results.zpower);
  results.power_exact = exact_test_power(E, design.smr_theor, design.zalpha);
  return results;
}

} // namespace analysis
