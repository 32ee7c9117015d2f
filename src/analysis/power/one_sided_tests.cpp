#include "analysis/power/one_sided_tests.hpp"

#include "analysis/exact_statistics.hpp"
#include "analysis/monotone_root.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace analysis {
namespace {

constexpr std::array<std::string_view, one_sided_test_count> names{
    "sqrt", "exact", "randomized", "mid-p", "z", "z-cc", "byar"};
// As a column's name spells them: "power_ztest_z1.64_smr2" rather than "power_z_z1.64_smr2".
constexpr std::array<std::string_view, one_sided_test_count> column_words{
    "sqrt", "exact", "randomized", "mid_p", "ztest", "ztest_cc", "byar"};

// P(X >= c | mu), 1 for c <= 0.
double upper_tail(double c, double mu) { return c <= 0.0 ? 1.0 : poisson_tails(c, mu).upper; }

// The mid-P tail P(X > c) + P(X = c) / 2 = P(X >= c) - P(X = c) / 2.
double mid_p_tail(double c, double E) {
  const PoissonTails tails = poisson_tails(c, E);
  return tails.upper - tails.point / 2.0;
}

// The mid-P test's critical count lies at the exact test's c or just below it: the mid-P tail
// of c - 1 is P(X >= c) + P(X = c - 1) / 2, which may reach alpha, while that of c - 2 exceeds
// P(X >= c - 1) > alpha.
double mid_p_rejection_count(double E, double zalpha) {
  const double c = critical_count(E, zalpha);
  return c > 0.0 && mid_p_tail(c - 1.0, E) <= one_sided_alpha(zalpha) ? c - 1.0 : c;
}

// The largest E against which the mid-P test rejects c: where the mid-P tail of c reaches alpha.
// That tail lies between P(X >= c + 1) and P(X >= c), so the E lies between the means at which
// those two are alpha.
double mid_p_last_expected(double c, double alpha) {
  return monotone_root([c, alpha](double E) { return mid_p_tail(c, E) - alpha; },
                       mean_with_upper_tail(c, alpha), mean_with_upper_tail(c + 1.0, alpha));
}

// Byar's deviate of the count c reaches zalpha exactly when E is at most
// c (1 - 1/(9 c) - zalpha / (3 sqrt(c)))^3 (its lower limit at the one-sided level); none
// reaches it while the bracket is negative.
double byar_last_expected(double c, double zalpha) {
  if (c <= 0.0) {
    return 0.0;
  }
  const double root = 1.0 - 1.0 / (9.0 * c) - zalpha / (3.0 * std::sqrt(c));
  return root <= 0.0 ? 0.0 : c * root * root * root;
}

// The smallest count whose last rejecting E is at least E: from the normal estimate, steps to
// the first count that rejects.
double byar_rejection_count(double E, double zalpha) {
  double c = std::max(1.0, std::floor(E + zalpha * std::sqrt(E)));
  while (c > 1.0 && byar_last_expected(c - 1.0, zalpha) >= E) {
    c -= 1.0;
  }
  while (byar_last_expected(c, zalpha) < E) {
    c += 1.0;
  }
  return c;
}

// The largest E with E + zalpha sqrt(E) <= bound: the positive root of s^2 + zalpha s - bound.
double largest_with_z_below(double bound, double zalpha) {
  const double discriminant = zalpha * zalpha + 4.0 * bound;
  if (discriminant < 0.0) {
    return 0.0;
  }
  const double root = (std::sqrt(discriminant) - zalpha) / 2.0;
  return root <= 0.0 ? 0.0 : root * root;
}

} // namespace

std::string_view test_name(OneSidedTest test) { return names[static_cast<std::size_t>(test)]; }

std::string_view test_column_word(OneSidedTest test) {
  return column_words[static_cast<std::size_t>(test)];
}

std::optional<OneSidedTest> test_named(std::string_view name) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) {
      return static_cast<OneSidedTest>(i);
    }
  }
  return std::nullopt;
}

double rejection_count(OneSidedTest test, double E, double zalpha) {
  switch (test) {
  case OneSidedTest::mid_p:
    return mid_p_rejection_count(E, zalpha);
  case OneSidedTest::z:
    return std::max(0.0, std::ceil(E + zalpha * std::sqrt(E)));
  case OneSidedTest::z_corrected:
    return std::max(0.0, std::ceil(E + 0.5 + zalpha * std::sqrt(E)));
  case OneSidedTest::byar:
    return byar_rejection_count(E, zalpha);
  case OneSidedTest::exact:
  case OneSidedTest::randomized:
  case OneSidedTest::sqrt:
    break;
  }
  return critical_count(E, zalpha);
}

double last_expected_rejecting(OneSidedTest test, double c, double zalpha) {
  const double alpha = one_sided_alpha(zalpha);
  switch (test) {
  case OneSidedTest::mid_p:
    return mid_p_last_expected(c, alpha);
  case OneSidedTest::z:
    return largest_with_z_below(c, zalpha);
  case OneSidedTest::z_corrected:
    return largest_with_z_below(c - 0.5, zalpha);
  case OneSidedTest::byar:
    return byar_last_expected(c, zalpha);
  case OneSidedTest::exact:
  case OneSidedTest::randomized:
  case OneSidedTest::sqrt:
    break;
  }
  return mean_with_upper_tail(c, alpha);
}

double randomized_power(double E, double mu, double zalpha) {
  const double c = critical_count(E, zalpha);
  const PoissonTails below = poisson_tails(c - 1.0, E);
  const double chance =
      below.point > 0.0
          ? std::clamp((one_sided_alpha(zalpha) - upper_tail(c, E)) / below.point, 0.0, 1.0)
          : 0.0;
  return std::min(1.0, upper_tail(c, mu) + chance * poisson_tails(c - 1.0, mu).point);
}

bool plans_a_deficit(OneSidedTest test) {
  return test == OneSidedTest::sqrt || test == OneSidedTest::exact;
}

// P(X <= d | E) grows with d: from the normal estimate E - zalpha sqrt(E), steps to the largest
// d whose lower tail is at most alpha.
double deficit_critical_count(double E, double zalpha) {
  const double alpha = one_sided_alpha(zalpha);
  double d = std::max(0.0, std::floor(E - zalpha * std::sqrt(E)));
  while (d >= 0.0 && poisson_tails(d, E).lower > alpha) {
    d -= 1.0;
  }
  while (poisson_tails(d + 1.0, E).lower <= alpha) {
    d += 1.0;
  }
  return d;
}

double deficit_test_power(OneSidedTest test, double E, double smr, double zalpha) {
  if (test == OneSidedTest::sqrt) {
    return normal_upper_tail(zalpha - 2.0 * std::sqrt(E) * (1.0 - std::sqrt(smr)));
  }
  const double d = deficit_critical_count(E, zalpha);
  return d < 0.0 ? 0.0 : poisson_tails(d, E * smr).lower;
}

double test_power(OneSidedTest test, double E, double smr, double zalpha) {
  switch (test) {
  case OneSidedTest::sqrt:
    return normal_upper_tail(sqrt_zpower(E, smr, zalpha));
  case OneSidedTest::exact:
    return exact_test_power(E, smr, zalpha);
  case OneSidedTest::randomized:
    return randomized_power(E, E * smr, zalpha);
  default:
    return upper_tail(rejection_count(test, E, zalpha), E * smr);
  }
}

} // namespace analysis
