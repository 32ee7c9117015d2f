// Planning against reference values computed independently with mpmath: the square-root
// formula evaluated by hand at 40 digits, the exact test's answers checked there against a
// fine grid of E.
#include "analysis/exact_statistics.hpp"
#include "analysis/math_policy.hpp"
#include "analysis/planning.hpp"

#include "reference_values.hpp"

#include <gtest/gtest.h>

#include <string>

namespace analysis {
namespace {

using analysis_test::expect_relative;
using analysis_test::reference_rows;

TEST(Planning, ExpectedDeathsNeededMatchTheReference) {
  const auto rows = reference_rows("plan_e");
  ASSERT_EQ(rows.size(), 6U);
  for (const auto &row : rows) {
    const std::string where = "SMR " + std::to_string(row[0]) + ", power " + std::to_string(row[1]);
    expect_relative(sqrt_expected_needed(row[0], row[1], row[2]), row[3], "E_sqrt, " + where);
    expect_relative(exact_expected_needed(row[0], row[1], row[2]), row[4], "E_exact, " + where);
  }
}

TEST(Planning, SmallestDetectableSmrMatchesTheReference) {
  const auto rows = reference_rows("plan_smr");
  ASSERT_EQ(rows.size(), 5U);
  for (const auto &row : rows) {
    const std::string where = "E " + std::to_string(row[0]) + ", power " + std::to_string(row[1]);
    expect_relative(sqrt_detectable_smr(row[0], row[1], row[2]), row[3], "SMR_sqrt, " + where);
    expect_relative(exact_detectable_smr(row[0], row[1], row[2]), row[4], "SMR_exact, " + where);
  }
}

// Each answer put back gives the planned power: exactly by the formula, and by the exact test
// from the planned E on (just below it the power is not reached).
TEST(Planning, AnswersPutBackGiveThePlannedPower) {
  for (const auto &row : reference_rows("plan_e")) {
    const double smr = row[0];
    const double power = row[1];
    const double zalpha = row[2];
    EXPECT_NEAR(sqrt_power(sqrt_expected_needed(smr, power, zalpha), smr, zalpha), power, 1e-12);
    const double E = exact_expected_needed(smr, power, zalpha);
    EXPECT_GE(exact_test_power(E * (1.0 + 1e-12), smr, zalpha), power);
    EXPECT_LT(exact_test_power(E * (1.0 - 1e-9), smr, zalpha), power);
  }
  for (const auto &row : reference_rows("plan_smr")) {
    const double E = row[0];
    EXPECT_NEAR(sqrt_power(E, sqrt_detectable_smr(E, row[1], row[2]), row[2]), row[1], 1e-12);
    EXPECT_NEAR(exact_test_power(E, exact_detectable_smr(E, row[1], row[2]), row[2]), row[1],
                1e-12);
  }
}

// The exact E needed by walking the critical counts c = 1, 2, 3, ... to the first stretch of E
// (one value of c) whose last E reaches the power: the definition, step by step.
// The gamma quantiles of the library's own policy, as the program computes.
double expected_needed_by_walking(double smr, double power, double zalpha) {
  const double alpha = one_sided_alpha(zalpha);
  for (double c = 1.0;; c += 1.0) {
    const double stretch_end = quantile(Gamma(c), alpha);
    if (poisson_tails(c, stretch_end * smr).upper >= power) {
      return quantile(Gamma(c), power) / smr;
    }
  }
}

// The search over the critical counts gives the walk's figure to the last bit, from answers in
// the first stretch to ones some 20,000 counts along.
TEST(Planning, ExpectedDeathsNeededAreTheWalksToTheBit) {
  for (const double zalpha : {-1.0, 0.0, 1.64, 1.96, 3.0, 5.0}) {
    for (const double smr : {1.05, 1.1, 1.25, 1.5, 2.0, 4.0, 30.0}) {
      for (const double power : {0.2, 0.5, 0.8, 0.9, 0.99}) {
        if (power <= one_sided_alpha(zalpha)) {
          continue;
        }
        EXPECT_EQ(exact_expected_needed(smr, power, zalpha),
                  expected_needed_by_walking(smr, power, zalpha))
            << "SMR " << smr << ", power " << power << ", zalpha " << zalpha;
      }
    }
  }
}

TEST(Planning, NormalQuantile) {
  EXPECT_NEAR(normal_quantile(0.8), 0.8416212335729143, 1e-15);
  EXPECT_NEAR(normal_quantile(0.05), -1.6448536269514722, 1e-15);
  EXPECT_EQ(normal_quantile(0.5), 0.0);
}

} // namespace
} // namespace analysis
