// Two-sided p-values of an observed count O against a Poisson mean mu, by each method the batch
// table offers. Pure arithmetic, no I/O; called by exact_statistics.
#pragma once

#include "analysis/exact_statistics.hpp"
#include "analysis/record_results.hpp"

namespace analysis {

// Counts whose probability (minlike) or tail (Blaker) is within this relative distance of the
// observed one count as tied with it, so that ties broken by rounding still count (the same
// allowance as R's poisson.test).
inline constexpr double tie_allowance = 1.0 + 1e-7;

// Central: twice the smaller tail, at most 1.
double central_two_sided(const PoissonTails &tails);

// Minimum likelihood (Sterne 1954; R's poisson.test): the probability of every count no more
// probable than O, P(X = k) <= P(X = O). The Poisson probabilities rise to the mode and fall
// after it, so those counts are O's own tail and a tail on the other side of the mean, whose
// edge is found by halving.
double minlike_two_sided(double O, double mu, const PoissonTails &tails);

// Blaker's (Can J Stat 28:783, 2000): with g(k) = min(P(X >= k), P(X <= k)), the probability
// P(g(X) <= g(O)): O's smaller tail and the opposite tail that is at most as large.
double blaker_two_sided(double O, double mu, const PoissonTails &tails);

// The p-value by the method, from the tails of O already computed.
double two_sided_p(TwoSidedMethod method, double O, double mu, const PoissonTails &tails);

} // namespace analysis
