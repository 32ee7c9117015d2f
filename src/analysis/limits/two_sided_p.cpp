#include "analysis/limits/two_sided_p.hpp"

#include <algorithm>
#include <cmath>

namespace analysis {
namespace {

// The counts on the far side of the mean whose figure is at most the threshold form a tail:
// [0, edge] below the mean, [edge, infinity) above it. `within(k)` tells whether k is in it.

// The largest count in [0, last] for which within holds, knowing that it holds up to some count
// and fails after; -1 when it fails at 0.
template <typename Within> double last_count_within(double last, Within within) {
  if (!within(0.0)) {
    return -1.0;
  }
  if (within(last)) {
    return last;
  }
  double inside = 0.0;
  double outside = last;
  while (outside - inside > 1.0) {
    const double middle = std::floor(inside + (outside - inside) / 2.0);
    (within(middle) ? inside : outside) = middle;
  }
  return inside;
}

// The smallest count from `first` on for which within holds, knowing that it fails up to some
// count and holds after: steps that double find a count where it holds, halving the first.
template <typename Within> double first_count_within(double first, Within within) {
  if (within(first)) {
    return first;
  }
  double outside = first;
  double inside = first;
  for (double step = 1.0;; step *= 2.0) {
    inside = outside + step;
    if (within(inside)) {
      break;
    }
    outside = inside;
  }
  while (inside - outside > 1.0) {
    const double middle = std::floor(outside + (inside - outside) / 2.0);
    (within(middle) ? inside : outside) = middle;
  }
  return inside;
}

double at_most_one(double p) { return std::clamp(p, 0.0, 1.0); }

} // namespace

double central_two_sided(const PoissonTails &tails) {
  return std::min(1.0, 2.0 * std::min(tails.upper, tails.lower));
}

// Above the mean, the other tail is [0, k] within [0, floor(mu)], where the probabilities rise;
// below it, [k, infinity) from ceil(mu) on, where they fall.
double minlike_two_sided(double O, double mu, const PoissonTails &tails) {
  if (O == mu) {
    return 1.0;
  }
  const double threshold = tails.point * tie_allowance;
  const auto no_more_probable = [mu, threshold](double k) {
    return poisson_tails(k, mu).point <= threshold;
  };
  if (O > mu) {
    const double edge = last_count_within(std::floor(mu), no_more_probable);
    return at_most_one(tails.upper + (edge < 0.0 ? 0.0 : poisson_tails(edge, mu).lower));
  }
  const double edge = first_count_within(std::ceil(mu), no_more_probable);
  return at_most_one(tails.lower + poisson_tails(edge, mu).upper);
}

// O in the upper tail (P(X >= O) < P(X <= O)): the counts below O whose lower tail is at most
// P(X >= O) form [0, k]; in the lower tail, the counts above O whose upper tail is at most
// P(X <= O) form [k, infinity).
double blaker_two_sided(double O, double mu, const PoissonTails &tails) {
  if (tails.upper < tails.lower) {
    const double threshold = tails.upper * tie_allowance;
    if (O == 0.0) {
      return at_most_one(tails.upper);
    }
    const double edge = last_count_within(
        O - 1.0, [mu, threshold](double k) { return poisson_tails(k, mu).lower <= threshold; });
    return at_most_one(tails.upper + (edge < 0.0 ? 0.0 : poisson_tails(edge, mu).lower));
  }
  if (tails.lower < tails.upper) {
    const double threshold = tails.lower * tie_allowance;
    const double edge = first_count_within(
        O + 1.0, [mu, threshold](double k) { return poisson_tails(k, mu).upper <= threshold; });
    return at_most_one(tails.lower + poisson_tails(edge, mu).upper);
  }
  return 1.0;
}

double two_sided_p(TwoSidedMethod method, double O, double mu, const PoissonTails &tails) {
  switch (method) {
  case TwoSidedMethod::minlike:
    return minlike_two_sided(O, mu, tails);
  case TwoSidedMethod::blaker:
    return blaker_two_sided(O, mu, tails);
  case TwoSidedMethod::central:
    break;
  }
  return central_two_sided(tails);
}

} // namespace analysis
