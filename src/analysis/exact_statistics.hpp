// Exact Poisson statistics of an observed count in double precision, from the incomplete gamma
// functions of Boost.Math: Garwood's confidence limits, the tails of the Poisson distribution,
// and the power of the exact one-sided test. Pure arithmetic, no I/O; called by the batch table
// and by planning.
#pragma once

#include "analysis/record_results.hpp"

namespace analysis {

// The largest O and E the exact figures are computed for: ten thousand million deaths, beyond
// any study, and within the range where the incomplete gamma functions converge.
inline constexpr double largest_count = 1e10;

// The smallest E the figures are computed for. O / E and the limits / E must stay finite for
// every O up to largest_count at every level: the upper limit of O = 1e10 stays below 1.0001e10
// even at a level of 1 - 1e-16, and 1.0001e10 / 1e-298 is about 1.0e308, within the largest
// double (1.8e308). Below it lie no real studies, only a typing slip or a lost exponent.
inline constexpr double smallest_expected = 1e-298;

// Garwood limits of a Poisson mean for the count O at the confidence level (0 < level < 1):
// lower = G^-1(alpha/2; O), upper = G^-1(1 - alpha/2; O + 1), G the gamma distribution,
// alpha = 1 - level. The lower limit of O = 0 is 0.
struct MeanLimits {
  double lower;
  double upper;
};
MeanLimits garwood_limits(double O, double level);

// P(X >= O) and P(X <= O) for X Poisson with mean mu > 0, and P(X = O).
struct PoissonTails {
  double upper; // P(X >= O)
  double lower; // P(X <= O)
  double point; // P(X = O)
};
PoissonTails poisson_tails(double O, double mu);

// alpha = 1 - Phi(zalpha), the level of the one-sided test whose critical value is zalpha.
double one_sided_alpha(double zalpha);

// The smallest count c >= 1 with P(X >= c | E) <= alpha = 1 - Phi(zalpha): the critical count
// of the exact one-sided test of level alpha against the expected count E > 0.
double critical_count(double E, double zalpha);

// The Poisson mean at which P(X >= c) equals p, for a count c >= 1 and 0 < p < 1: with
// P(X >= c | mu) = P(Y <= mu) for Y gamma distributed with shape c, that distribution's
// p-quantile.
double mean_with_upper_tail(double c, double p);

// Power of that test when the true mean is E x smr_theor: P(X >= c | E smr_theor).
double exact_test_power(double E, double smr_theor, double zalpha);

// zalpha - 2 sqrt(E) (sqrt(smr_theor) - 1) in double precision throughout (the classic method
// gives the dialogue's 32-bit figure), and the power Phi(-zpower) of the square-root
// transformation (stats::square_root_zpower).
double sqrt_zpower(double E, double smr_theor, double zalpha);
double normal_upper_tail(double z); // 1 - Phi(z)

// Every figure of a record by the exact method. O is a whole number, 0 <= O <= largest_count,
// smallest_expected <= E <= largest_count.
RecordResults exact_results(double O, double E, const StudyDesign &design);

} // namespace analysis
