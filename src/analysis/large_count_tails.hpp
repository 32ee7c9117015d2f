// The Poisson probabilities of large counts far from the mean, where the incomplete gamma
// functions of Boost.Math lose digits even in long double: they raise mu / O to the power O,
// and at O = 1e10 the rounding of the ratio alone costs up to nine digits of a tail below 1e-22.
// Here the tails come from Temme's uniform asymptotic expansion of the incomplete gamma
// function (Temme, SIAM J Math Anal 10:757, 1979; NIST DLMF 8.12.8-8.12.11), and the point
// probability from Loader's saddle-point form (Loader, "Fast and accurate computation of
// binomial probabilities", 2000), both built on log(1 + v) - v, which keeps its digits however
// small v is. Pure arithmetic; called by exact_statistics only.
#pragma once

namespace analysis {

// Whether (count, mu) lies where these forms are used: a count of at least a million and a
// mean more than eight standard deviations away, (mu - count)^2 > 64 count. Nearer the mean the
// library keeps its digits; at smaller counts its long double has digits to spare.
bool is_large_count_far_tail(double count, double mu);

// P(X >= c), P(X <= O) and P(X = O) for X Poisson with mean mu, each to about 15 digits where
// is_large_count_far_tail holds for the count.
double far_upper_tail_from(double c, double mu);
double far_lower_tail_to(double O, double mu);
double far_point_probability(double O, double mu);

} // namespace analysis
