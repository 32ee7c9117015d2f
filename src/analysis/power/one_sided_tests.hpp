// The power of the one-sided tests of an excess (an SMR above 1) that Samuels, Beaumont and
// Breslow compare ("Power and detectable risk of seven tests for standardized mortality
// ratios", Am J Epidemiol 133:1191-1197, 1991), each at the level alpha = 1 - Phi(zalpha):
//
//   exact       reject O when P(X >= O | E) <= alpha;
//   randomized  the exact test, and O = c - 1 (c its critical count) rejected with the chance
//               g = (alpha - P(X >= c | E)) / P(X = c - 1 | E), so that its level is alpha
//               exactly: the uniformly most powerful test, the reference of the comparison;
//   mid-P       reject O when P(X > O | E) + P(X = O | E) / 2 <= alpha;
//   z           reject O when (O - E) / sqrt(E) >= zalpha;
//   z-cc        the same with a continuity correction, (O - E - 1/2) / sqrt(E) >= zalpha;
//   byar        reject O when Byar's deviate 3 sqrt(O) (1 - 1/(9 O) - (E / O)^(1/3)) >= zalpha;
//   sqrt        the square-root statistic 2 (sqrt(O) - sqrt(E)) >= zalpha.
//
// Every test but the square root's rejects the counts from a critical count c on, and its power
// against a theoretical SMR is the Poisson probability of those counts under the mean E x SMR,
// P(X >= c | E SMR) (with g P(X = c - 1 | E SMR) added for the randomized test), as in the paper.
// The square root's power is the normal approximation of Beaumont and Breslow (1981),
// Phi(2 sqrt(E) (sqrt(SMR) - 1) - zalpha), the figure the program has always given
// (exact_statistics' sqrt_zpower). Pure arithmetic, no I/O; called by exact_statistics and
// planning.
#pragma once

#include "analysis/record_results.hpp"

#include <optional>
#include <string_view>

namespace analysis {

// The test's name as the options and the columns spell it ("mid-p", "z-cc").
std::string_view test_name(OneSidedTest test);
std::optional<OneSidedTest> test_named(std::string_view name);
// The word a column's name gives it: "mid_p", "ztest" (power_ztest_z1.64_smr2, E_ztest).
std::string_view test_column_word(OneSidedTest test);

// The smallest count the test rejects against E at the level of zalpha (0: every count), for
// every test but the square root's; the randomized test's is the exact test's.
double rejection_count(OneSidedTest test, double E, double zalpha);

// The largest E against which the test still rejects the count c (0 when it rejects c against
// no E): where the test's critical count steps from c to c + 1. Not for the randomized test,
// whose power is continuous in E, nor the square root's.
double last_expected_rejecting(OneSidedTest test, double c, double zalpha);

// The power of the test against the theoretical SMR with E expected.
double test_power(OneSidedTest test, double E, double smr, double zalpha);

// The tests of a deficit (an SMR below 1) that plans offer: the square root's, power
// Phi(2 sqrt(E) (1 - sqrt(SMR)) - zalpha), and the exact test's, which rejects O when
// P(X <= O | E) <= alpha, with power P(X <= d | E SMR), d the largest count it rejects (no count
// while P(X = 0 | E) = exp(-E) exceeds alpha: power 0).
bool plans_a_deficit(OneSidedTest test);
double deficit_critical_count(double E, double zalpha); // d, or -1 when it rejects no count
double deficit_test_power(OneSidedTest test, double E, double smr, double zalpha);

// The randomized test's power when the true mean is mu: P(X >= c | mu) + g P(X = c - 1 | mu).
double randomized_power(double E, double mu, double zalpha);

} // namespace analysis
