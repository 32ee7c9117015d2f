// Two SMRs compared: the ratio (O1 / E1) / (O2 / E2) with exact conditional limits and an
// exact two-sided p-value. Given n = O1 + O2, O1 is binomial with n trials and probability
// pi = R E1 / (R E1 + E2), R the true ratio; the Clopper-Pearson limits of pi (Biometrika
// 26:404-413, 1934) turned into the ratio, R = pi / (1 - pi) x E2 / E1, give the limits, and
// the p-value of R = 1 sums the probabilities of the outcomes no more likely than the one
// observed (the figures of R's poisson.test(c(O1, O2), c(E1, E2))). Pure arithmetic; called by
// the command line's comparison of two levels.
#pragma once

namespace analysis {

struct SmrComparison {
  double ratio = 0.0; // infinite when O2 = 0
  double lower = 0.0;
  double upper = 0.0; // infinite when O2 = 0
  double p_two_sided = 1.0;
};

// O1, O2 whole numbers with O1 + O2 > 0, E1, E2 > 0, 0 < level < 1. Throws std::range_error
// where the binomial probabilities leave double precision (E1 / (E1 + E2) near 1e-308).
SmrComparison compare_smrs(double O1, double E1, double O2, double E2, double level);

// The two-sided p-value of x successes in n trials of probability p: the probability of the
// outcomes whose probability is at most that of x, ties taken within a relative 1e-7.
double binomial_two_sided_p(double x, double n, double p);

} // namespace analysis
