#include "analysis/stratified/smr_comparison.hpp"

#include "analysis/math_policy.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace analysis {
namespace {

// Outcomes whose probabilities agree to this relative difference count as equally likely, so
// that rounding does not decide whether the mirror image of x is in the tail.
constexpr double relative_tie = 1e-7;

// The first count in [from, to] whose probability is at most the bound, the probabilities
// falling along it; to + 1 when there is none.
double first_at_most(const Binomial &binomial, double from, double to, double bound) {
  if (pdf(binomial, to) > bound) {
    return to + 1.0;
  }
  while (from < to) {
    const double middle = std::floor(from + (to - from) / 2.0);
    if (pdf(binomial, middle) <= bound) {
      to = middle;
    } else {
      from = middle + 1.0;
    }
  }
  return from;
}

// The last count in [from, to] whose probability is at most the bound, the probabilities rising
// along it; from - 1 when there is none.
double last_at_most(const Binomial &binomial, double from, double to, double bound) {
  if (pdf(binomial, from) > bound) {
    return from - 1.0;
  }
  while (from < to) {
    const double middle = std::ceil(from + (to - from) / 2.0);
    if (pdf(binomial, middle) <= bound) {
      from = middle;
    } else {
      to = middle - 1.0;
    }
  }
  return from;
}

double ratio_of(double pi, double E1, double E2) {
  return pi >= 1.0 ? std::numeric_limits<double>::infinity() : pi / (1.0 - pi) * E2 / E1;
}

} // namespace

// Beyond the mean n p the probabilities fall as the count moves away from it (the mode lies
// within one of the mean), so the outcomes on the far side no more likely than x form one tail,
// found by halving rather than by visiting each count.
double binomial_two_sided_p(double x, double n, double p) {
  const Binomial binomial(n, p);
  const double mean = n * p;
  if (x == mean) {
    return 1.0;
  }
  const double at_x = pdf(binomial, x);
  // A probability is at most 1: beyond it an intermediate of the arithmetic overflowed (a
  // probability of 1e-308 per trial), and no tail can be told from it.
  if (!(at_x <= 1.0)) {
    throw std::range_error("the probability of O1 is beyond double precision");
  }
  const double bound = at_x * (1.0 + relative_tie);
  double p_value = 0.0;
  if (x < mean) {
    const double far = first_at_most(binomial, std::ceil(mean), n, bound);
    p_value = cdf(binomial, x) + (far <= n ? cdf(complement(binomial, far - 1.0)) : 0.0);
  } else {
    const double far = last_at_most(binomial, 0.0, std::floor(mean), bound);
    p_value = (far >= 0.0 ? cdf(binomial, far) : 0.0) + cdf(complement(binomial, x - 1.0));
  }
  return std::min(1.0, p_value);
}

SmrComparison compare_smrs(double O1, double E1, double O2, double E2, double level) {
  const double n = O1 + O2;
  const double half_alpha = (1.0 - level) / 2.0;
  const double lower_pi = O1 == 0.0 ? 0.0 : quantile(Beta(O1, n - O1 + 1.0), half_alpha);
  const double upper_pi = O1 == n ? 1.0 : quantile(complement(Beta(O1 + 1.0, n - O1), half_alpha));
  SmrComparison comparison;
  comparison.ratio = O2 == 0.0 ? std::numeric_limits<double>::infinity() : (O1 / E1) / (O2 / E2);
  comparison.lower = ratio_of(lower_pi, E1, E2);
  comparison.upper = ratio_of(upper_pi, E1, E2);
  comparison.p_two_sided = binomial_two_sided_p(O1, n, E1 / (E1 + E2));
  return comparison;
}

} // namespace analysis
