#include "analysis/planning.hpp"

#include "analysis/exact_statistics.hpp"
#include "analysis/math_policy.hpp"
#include "analysis/monotone_root.hpp"
#include "analysis/power/one_sided_tests.hpp"

#include <algorithm>
#include <cmath>

namespace analysis {
namespace {

// No planning answer needs more critical counts than this; studies that large are beyond
// planning by either method (the caller keeps E_sqrt far below it).
constexpr double largest_critical_count = 1e8;

// Whether the last E of the stretch with critical count c reaches the power. Along c this is
// false up to the answer's stretch and true from it on: the power at a stretch's end,
// P(X >= c | SMR x E_c), E_c the largest E whose test rejects c, grows with c (for the exact
// test P(X >= c | E_c) = alpha, and E_c grows like c - z sqrt(c), so SMR x E_c pulls away from
// c; the other tests' E_c grow alike).
bool stretch_end_reaches(OneSidedTest test, double c, double smr, double power, double zalpha) {
  const double end = last_expected_rejecting(test, c, zalpha);
  return end > 0.0 && poisson_tails(c, end * smr).upper >= power;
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

// The first count for which `reaches` holds, knowing it fails below some count and holds from
// it on, by bracketing and halving over the whole numbers: from the count near the square-root
// formula's E, steps that double outwards find a count where it fails and one where it holds,
// then halving closes on the first. About 2 log2 of the distance evaluations, where walking
// c = 1, 2, 3, ... takes c.
template <typename Reaches>
double first_count_where(Reaches reaches, double smr, double power, double zalpha) {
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

// The first critical count whose stretch reaches the power.
double first_count_reaching(OneSidedTest test, double smr, double power, double zalpha) {
  return first_count_where(
      [&](double c) { return stretch_end_reaches(test, c, smr, power, zalpha); }, smr, power,
      zalpha);
}

// Whether the power just after the critical count steps up to c, P(X >= c | SMR x E_(c-1)),
// its lowest along the stretch of c, reaches the target. Along c this is false up to some count
// and true from it on: the drops at the steps grow shallower as c grows.
bool stretch_start_reaches(double c, double smr, double power, double zalpha) {
  const double start = mean_with_upper_tail(c - 1.0, one_sided_alpha(zalpha));
  return poisson_tails(c, start * smr).upper >= power;
}

// The randomized test's power is continuous in E (at a step of its critical count c the chance
// g runs from 0 at count c to 1 at count c + 1) and rises with it, and is at least the exact
// test's: its E lies below the exact test's, where halving finds an E short of the power.
double randomized_expected_needed(double smr, double power, double zalpha) {
  const double high = exact_expected_needed(smr, power, zalpha);
  const auto shortfall = [&](double E) { return randomized_power(E, E * smr, zalpha) - power; };
  double low = high / 2.0;
  for (int halvings = 0; halvings < 2000 && shortfall(low) >= 0.0; ++halvings) {
    low /= 2.0;
  }
  return monotone_root(shortfall, low, high);
}

// The randomized power at the mean mu lies between P(X >= c | mu) and P(X >= c - 1 | mu): the
// mean that gives the power lies between the means at which those two equal it. For c = 1 the
// power falls to g < alpha as mu goes to 0, and a mean far below E is short of it.
double randomized_detectable_smr(double E, double power, double zalpha) {
  const double c = critical_count(E, zalpha);
  const auto shortfall = [&](double mu) { return randomized_power(E, mu, zalpha) - power; };
  const double low = c > 1.0 ? mean_with_upper_tail(c - 1.0, power) : E * 1e-9;
  return monotone_root(shortfall, low, mean_with_upper_tail(c, power)) / E;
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
  return test_expected_needed(OneSidedTest::exact, smr, power, zalpha);
}

// From the first count c whose whole stretch stays at or above the target, the power never
// falls below it again. Before that stretch, in the stretch of c - 1, the power rises to the
// target at the E where P(X >= c - 1 | E SMR) is the power, or, when it does not within the
// stretch, from the stretch's end on.
double exact_safe_expected(double smr, double power, double zalpha) {
  const double c = first_count_where(
      [&](double count) {
        return count >= 2.0 && stretch_start_reaches(count, smr, power, zalpha);
      },
      smr, power, zalpha);
  if (c < 2.0) {
    return exact_expected_needed(smr, power, zalpha);
  }
  const double stretch_end = mean_with_upper_tail(c - 1.0, one_sided_alpha(zalpha));
  return std::min(stretch_end, mean_with_upper_tail(c - 1.0, power) / smr);
}

// The stretch of E in which the deficit test's critical count is d starts where
// P(X <= d | E) = alpha: P(X <= d | mu) = P(Y > mu) for Y gamma distributed with shape d + 1.
double deficit_stretch_start(double d, double alpha) {
  return quantile(complement(Gamma(d + 1.0), alpha));
}

// Counts are searched as k = d + 1 >= 1; the power at the start of each stretch,
// P(X <= d | SMR x start), grows with d (the start moves away from SMR x start).
double deficit_exact_expected_needed(double smr, double power, double zalpha) {
  const double alpha = one_sided_alpha(zalpha);
  const double k = first_count_where(
      [&](double index) {
        return poisson_tails(index - 1.0, deficit_stretch_start(index - 1.0, alpha) * smr).lower >=
               power;
      },
      smr, power, zalpha);
  return deficit_stretch_start(k - 1.0, alpha);
}

double planned_power(OneSidedTest test, double E, double smr, double zalpha) {
  return smr < 1.0 ? deficit_test_power(test, E, smr, zalpha) : test_power(test, E, smr, zalpha);
}

double planned_expected_needed(OneSidedTest test, double smr, double power, double zalpha) {
  if (smr >= 1.0) {
    return test_expected_needed(test, smr, power, zalpha);
  }
  return test == OneSidedTest::exact ? deficit_exact_expected_needed(smr, power, zalpha)
                                     : sqrt_expected_needed(smr, power, zalpha);
}

double test_expected_needed(OneSidedTest test, double smr, double power, double zalpha) {
  switch (test) {
  case OneSidedTest::sqrt:
    return sqrt_expected_needed(smr, power, zalpha);
  case OneSidedTest::randomized:
    return randomized_expected_needed(smr, power, zalpha);
  default:
    return mean_with_upper_tail(first_count_reaching(test, smr, power, zalpha), power) / smr;
  }
}

double sqrt_detectable_smr(double E, double power, double zalpha) {
  const double root = 1.0 + (zalpha + normal_quantile(power)) / (2.0 * std::sqrt(E));
  return root * root;
}

double exact_detectable_smr(double E, double power, double zalpha) {
  return test_detectable_smr(OneSidedTest::exact, E, power, zalpha);
}

double test_detectable_smr(OneSidedTest test, double E, double power, double zalpha) {
  switch (test) {
  case OneSidedTest::sqrt:
    return sqrt_detectable_smr(E, power, zalpha);
  case OneSidedTest::randomized:
    return randomized_detectable_smr(E, power, zalpha);
  default: {
    // A test that rejects every count (a negative zalpha) has that power against any SMR.
    const double c = rejection_count(test, E, zalpha);
    return c <= 0.0 ? 0.0 : mean_with_upper_tail(c, power) / E;
  }
  }
}

double sqrt_power(double E, double smr, double zalpha) {
  return normal_upper_tail(sqrt_zpower(E, smr, zalpha));
}

} // namespace analysis
