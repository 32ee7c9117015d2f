#include "analysis/exact_statistics.hpp"

#include "analysis/large_count_tails.hpp"
#include "analysis/limits/confidence_limits.hpp"
#include "analysis/limits/two_sided_p.hpp"
#include "analysis/math_policy.hpp"
#include "analysis/power/one_sided_tests.hpp"
#include "stats/square_root_zpower.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace analysis {
namespace {

// Below this count and mean the tails hold their digits in double precision (about 15 against
// 50-digit references); from it on they are carried in long double, which keeps 15 digits
// within eight standard deviations of the mean. Beyond those, counts from a million on take the
// forms of large_count_tails. The tables people have stay below 1e5 and pay nothing for either.
constexpr double promoted_from = 1e5;

bool needs_promotion(double count, double mu) {
  return count >= promoted_from || mu >= promoted_from;
}

// P(X >= c) for X Poisson with mean mu: one less the distribution function at c - 1.
template <typename Policy> double upper_tail_from(double c, double mu) {
  return c <= 0.0 ? 1.0 : cdf(complement(Poisson<Policy>(mu), c - 1.0));
}

double upper_tail_from(double c, double mu) {
  if (is_large_count_far_tail(c, mu)) {
    return far_upper_tail_from(c, mu);
  }
  return needs_promotion(c, mu) ? upper_tail_from<math_policy::Promoted>(c, mu)
                                : upper_tail_from<math_policy::Double>(c, mu);
}

// P(X >= O), P(X <= O) and P(X = O) from one distribution object.
template <typename Policy> PoissonTails tails_of(double O, double mu) {
  const Poisson<Policy> poisson(mu);
  return {upper_tail_from<Policy>(O, mu), cdf(poisson, O), pdf(poisson, O)};
}

// The limits depend on O, the method and the level only, and a table's counts repeat: each thread
// keeps the limits of the small counts it has met, for the method and level it last used.
constexpr std::size_t cached_counts = 1 << 16;

struct LimitsCache {
  double level = -1.0;
  LimitMethod method = LimitMethod::exact;
  std::vector<MeanLimits> limits;
  std::vector<bool> known;
};

MeanLimits cached_limits(LimitMethod method, double O, double level) {
  if (O >= static_cast<double>(cached_counts)) {
    return mean_limits(method, O, level);
  }
  thread_local LimitsCache cache;
  if (cache.level != level || cache.method != method) {
    cache.level = level;
    cache.method = method;
    cache.limits.assign(cached_counts, MeanLimits{0.0, 0.0});
    cache.known.assign(cached_counts, false);
  }
  const auto index = static_cast<std::size_t>(O);
  if (!cache.known[index]) {
    cache.limits[index] = mean_limits(method, O, level);
    cache.known[index] = true;
  }
  return cache.limits[index];
}

} // namespace

MeanLimits garwood_limits(double O, double level) {
  const double half_alpha = (1.0 - level) / 2.0;
  const double lower = O == 0.0 ? 0.0 : quantile(Gamma(O), half_alpha);
  const double upper = quantile(complement(Gamma(O + 1.0), half_alpha));
  return {lower, upper};
}

PoissonTails poisson_tails(double O, double mu) {
  if (is_large_count_far_tail(O, mu)) {
    return {far_upper_tail_from(O, mu), far_lower_tail_to(O, mu), far_point_probability(O, mu)};
  }
  return needs_promotion(O, mu) ? tails_of<math_policy::Promoted>(O, mu)
                                : tails_of<math_policy::Double>(O, mu);
}

double normal_upper_tail(double z) { return cdf(complement(Normal(), z)); }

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

double mean_with_upper_tail(double c, double p) { return quantile(Gamma(c), p); }

double exact_test_power(double E, double smr_theor, double zalpha) {
  return upper_tail_from(critical_count(E, zalpha), E * smr_theor);
}

double sqrt_zpower(double E, double smr_theor, double zalpha) {
  return stats::square_root_zpower(zalpha, std::sqrt(smr_theor), std::sqrt(E));
}

RecordResults exact_results(double O, double E, const StudyDesign &design) {
  const MeanLimits limits = cached_limits(design.limits, O, design.level);
  const PoissonTails tails = poisson_tails(O, E);
  const double smaller_tail = std::min(tails.upper, tails.lower);

  RecordResults results;
  results.smr = O / E;
  results.lower = limits.lower / E;
  results.upper = limits.upper / E;
  results.p_one_sided = O >= E ? tails.upper : tails.lower;
  results.p_mid_one_sided = std::clamp(results.p_one_sided - tails.point / 2.0, 0.0, 1.0);
  results.p_two_sided = two_sided_p(design.two_sided, O, E, tails);
  // Each tail holds P(X = O), so the mid-P is at least P(X = O); the bounds only catch rounding.
  results.p_mid_two_sided = std::clamp(2.0 * smaller_tail - tails.point, 0.0, 1.0);
  results.zpower = sqrt_zpower(E, design.smr_theor, design.zalpha);
  results.power = normal_upper_tail(results.zpower);
  for (const OneSidedTest test : design.tests) {
    if (test != OneSidedTest::sqrt) {
      results.power_of(test) = test_power(test, E, design.smr_theor, design.zalpha);
    }
  }
  return results;
}

} // namespace analysis
