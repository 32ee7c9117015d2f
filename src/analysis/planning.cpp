#include "analysis/planning.hpp"

#include "analysis/exact_statistics.hpp"

#include "analysis/math_policy.hpp"

#include <algorithm>
#include <cmath>

namespace analysis {
namespace {

// No planning answer needs more critical counts than this; studies that large are beyond
// planning by either method (the caller keeps E_sqrt far below it).
constexpr double largest_critical_count = 1e8;

// The Poisson mean at which P(X >= c) equals p: P(X >= c | mu) = P(Y <= mu) for Y gamma
// distributed with shape c, so mu is that distribution's p-quantile.
double mean_with_upper_tail(double c, double p) { return quantile(Gamma(c), p); }

// The largest E whose critical count is c: where P(X >= c | E) = alpha.
double last_expected_with_count(double c, double alpha) { return mean_with_upper_tail(c, alpha); }

// Whether the last E of the stretch with critical count c reaches the power. Along c this is
// false up to the answer's stretch and true from it on: the power at a stretch's end,
// P(X >= c | SMR x E_c) with P(X >= c | E_c) = alpha, grows with c (E_c grows like
// c - z sqrt(c), so SMR x E_c pulls away from c).
bool stretch_end_reaches(double c, double smr, double power, double alpha) {
  return poisson_tails(c, last_expected_with_count(c, alpha) * smr).upper >= power;
}

// Two critical counts: none at or below `below` reaches the power (0 stands for no count at
// all), `reaching` does.
struct CountBracket {
  double below;
  double reaching;
};

// From a count that reaches the power, steps that double downwards to one that does not.
template <typename Reaches> CountBracket bracket_downwards(double reaching, Reaches reaches) {
  for (double step = 1.0;; step *= 2.0) {
    const double lower = reaching - step;
    if (lower < 1.0) {
      return {0.0, reaching};
    }
    if (!reaches(lower)) {
      return {lower, reaching};
    }
    reaching = lower;
  }
}

// From a count that does not reach the power, steps that double upwards to one that does.
template <typename Reaches> CountBracket bracket_upwards(double below, Reaches reaches) {
  for (double step = 1.0; below < largest_critical_count; step *= 2.0) {
    const double higher = std::min(largest_critical_count, below + step);
    if (reaches(higher)) {
      return {below, higher};
    }
    below = higher;
  }
  throw PlanBeyondReach("the exact test needs more expected deaths than can be planned");
}

// The first critical count whose stretch reaches the power, by bracketing and halving over the
// whole numbers: from the count near the square-root formula's E, steps that double outwards
// find a count that does not reach the power and one that does, then halving closes on the
// first. About 2 log2 of the distance evaluations, where walking c = 1, 2, 3, ... takes c.
double first_count_reaching(double smr, double power, double zalpha) {
  const double alpha = one_sided_alpha(zalpha);
  const auto reaches = [&](double c) { return stretch_end_reaches(c, smr, power, alpha); };
  const double start = std::min(
      largest_critical_count, std::max(1.0, std::floor(sqrt_expected_needed(smr, power, zalpha))));
  CountBracket bracket =
      reaches(start) ? bracket_downwards(start, reaches) : bracket_upwards(start, reaches);
  while (bracket.reaching - bracket.below > 1.0) {
    const double middle = std::floor(bracket.below + (bracket.reaching - bracket.below) / 2.0);
    (reaches(middle) ? bracket.reaching : bracket.below) = middle;
  }
  return bracket.reaching;
}

} // namespace

// Phi^-1(p) = -Phi^-1(1 - p): the upper quantile negated keeps the figures' last bits, and gives
// -0 for p = 1/2, so that the zalpha of a level of one half, its negation, prints as 0.
double normal_quantile(double p) { return -quantile(complement(Normal(), p)); }

double sqrt_expected_needed(double smr, double power, double zalpha) {
  const double deviate = (zalpha + normal_quantile(power)) / (2.0 * (std::sqrt(smr) - 1.0));
  return deviate * deviate;
}

double exact_expected_needed(double smr, double power, double zalpha) {
  return mean_with_upper_tail(first_count_reaching(smr, power, zalpha), power) / smr;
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

} // namespace analysis
