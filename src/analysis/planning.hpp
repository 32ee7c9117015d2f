// Study planning: the expected number of deaths a study needs to detect a theoretical SMR with
// a given power, the smallest SMR a study of a given size detects, and the power itself, each
// by the square-root transformation (Beaumont and Breslow, Am J Epidemiol 114:725, 1981) and by
// the exact one-sided Poisson test. Pure arithmetic, no I/O; called by the planning mode.
#pragma once

#include "analysis/record_results.hpp"

#include <stdexcept>

namespace analysis {

// A plan whose answer lies beyond any study the arithmetic can plan; its message says so.
class PlanBeyondReach : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Phi^-1(p), the standard normal quantile, for 0 < p < 1.
double normal_quantile(double p);

// E = ((zalpha + z_power) / (2 (sqrt(SMR) - 1)))^2, z_power = Phi^-1(power); SMR > 1 and
// power above the test's level alpha = 1 - Phi(zalpha).
double sqrt_expected_needed(double smr, double power, double zalpha);

// The smallest E whose exact test of level alpha reaches the power against the SMR. The power
// of the exact test is not monotone in E: it rises while the critical count c stays, and drops
// where c steps up. So the answer is the first stretch of E (one value of c) whose power
// reaches the target, and within it the E where P(X >= c | E SMR) equals the power.
double exact_expected_needed(double smr, double power, double zalpha);

// Plans in the direction of the SMR: an excess (SMR above 1) by test_power and
// test_expected_needed, a deficit (below 1) by the tests of a deficit (deficit_test_power; the
// square root's and the exact test's only). For the exact test of a deficit the power falls
// along each stretch of E with one critical count d and jumps up where d steps up, so the E
// needed is the start of the first stretch whose power reaches the target.
double planned_power(OneSidedTest test, double E, double smr, double zalpha);
double planned_expected_needed(OneSidedTest test, double smr, double power, double zalpha);

// The smallest E from which the exact test's power never falls below the target again, as E
// grows: at or above exact_expected_needed, which may be followed by drops below the target
// where the critical count steps up.
double exact_safe_expected(double smr, double power, double zalpha);

// The smallest SMR that a study of E expected deaths detects with the power: by the formula,
// (1 + (zalpha + z_power) / (2 sqrt(E)))^2; by the exact test, the SMR at which
// P(X >= c | E SMR) equals the power, c the test's critical count.
double sqrt_detectable_smr(double E, double power, double zalpha);
double exact_detectable_smr(double E, double power, double zalpha);

// The same answers for any of the one-sided tests (one_sided_tests.hpp): the square root's by
// its formulas; the randomized test's, whose power is continuous and rising in E, where its
// power equals the target; every other test's as the exact test's, over the stretches of E
// that share one critical count.
double test_expected_needed(OneSidedTest test, double smr, double power, double zalpha);
double test_detectable_smr(OneSidedTest test, double E, double power, double zalpha);

// Power by the square-root transformation: Phi(-(zalpha - 2 sqrt(E) (sqrt(SMR) - 1))).
double sqrt_power(double E, double smr, double zalpha);

} // namespace analysis
