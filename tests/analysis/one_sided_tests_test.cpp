// The power of the seven one-sided tests against mpmath references (tools/limits_tests_fixture.py,
// which finds each test's rejection region by testing every count), and the plans for each test
// checked by putting them back: the detectable SMR gives the power asked for, and no E below the
// E needed reaches it. (The paper's own tables were not at hand: the figures come from the mpmath
// script, and the finding its abstract states about the uncorrected Z is checked.)
#include "analysis/exact_statistics.hpp"
#include "analysis/planning.hpp"
#include "analysis/power/one_sided_tests.hpp"

#include "reference_values.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace analysis {
namespace {

using analysis_test::expect_relative;
using analysis_test::reference_rows;

constexpr OneSidedTest tests_on_counts[] = {OneSidedTest::exact,       OneSidedTest::randomized,
                                            OneSidedTest::mid_p,       OneSidedTest::z,
                                            OneSidedTest::z_corrected, OneSidedTest::byar};

std::string name_of(OneSidedTest test) { return std::string(test_name(test)); }

TEST(OneSidedTests, PowerMatchesTheReference) {
  const auto rows = reference_rows("test_power", SMR_LIMITS_FIXTURE);
  ASSERT_EQ(rows.size(), 7U);
  for (const auto &row : rows) {
    for (std::size_t i = 0; i < std::size(tests_on_counts); ++i) {
      const OneSidedTest test = tests_on_counts[i];
      expect_relative(test_power(test, row[0], row[1], row[2]), row[3 + i],
                      name_of(test) + ", E = " + std::to_string(row[0]) + ", SMR " +
                          std::to_string(row[1]) + ", zalpha " + std::to_string(row[2]));
    }
  }
}

// The randomized test is the most powerful of level alpha: no test on counts beats it, and the
// exact test, conservative, never beats the mid-P test either.
TEST(OneSidedTests, TheRandomizedTestIsTheMostPowerfulOfItsLevel) {
  for (const double E : {0.2, 1.0, 3.7, 12.0, 55.5, 400.0}) {
    for (const double smr : {1.1, 1.5, 3.0}) {
      const double randomized = test_power(OneSidedTest::randomized, E, smr, 1.64);
      const double exact = test_power(OneSidedTest::exact, E, smr, 1.64);
      EXPECT_GE(randomized, exact) << E << " " << smr;
      EXPECT_GE(test_power(OneSidedTest::mid_p, E, smr, 1.64), exact) << E << " " << smr;
      // At SMR 1 each test's size: the randomized test's is alpha itself.
      expect_relative(test_power(OneSidedTest::randomized, E, 1.0, 1.64), one_sided_alpha(1.64),
                      "size at E = " + std::to_string(E));
    }
  }
}

// The paper's finding (its abstract): with fewer than four deaths expected the uncorrected Z has
// an unacceptably high type I error. Its size at SMR 1 exceeds alpha there, while the exact
// test's stays at or below alpha.
TEST(OneSidedTests, TheUncorrectedZIsTooLiberalBelowFourExpected) {
  const double alpha = one_sided_alpha(1.64);
  double largest_z_size = 0.0;
  for (double E = 0.25; E < 4.0; E += 0.05) {
    largest_z_size = std::max(largest_z_size, test_power(OneSidedTest::z, E, 1.0, 1.64));
    EXPECT_LE(test_power(OneSidedTest::exact, E, 1.0, 1.64), alpha) << E;
  }
  EXPECT_GT(largest_z_size, 1.5 * alpha);
}

struct PlanCase {
  double smr;
  double power;
  double zalpha;
};

// E needed: the power at the answer reaches the target (to rounding), and on a fine grid below
// it no E does, whatever the saw-tooth.
TEST(OneSidedTests, ExpectedDeathsNeededAreTheSmallestThatReachThePower) {
  for (const PlanCase plan : {PlanCase{2.0, 0.8, 1.64}, PlanCase{1.5, 0.9, 1.96},
                              PlanCase{3.0, 0.5, 1.64}, PlanCase{1.25, 0.8, 2.326}}) {
    for (const OneSidedTest test : tests_on_counts) {
      const std::string where = name_of(test) + ", SMR " + std::to_string(plan.smr) + ", power " +
                                std::to_string(plan.power);
      const double E = test_expected_needed(test, plan.smr, plan.power, plan.zalpha);
      EXPECT_GE(test_power(test, E * (1.0 + 1e-9), plan.smr, plan.zalpha), plan.power) << where;
      constexpr int steps = 400;
      for (int i = 1; i < steps; ++i) {
        const double below = E * i / steps;
        ASSERT_LT(test_power(test, below, plan.smr, plan.zalpha), plan.power)
            << where << ": E " << E << " is reached already at " << below;
      }
    }
  }
}

TEST(OneSidedTests, DetectableSmrGivesThePowerBack) {
  for (const double E : {0.5, 4.0, 20.0, 150.0}) {
    for (const double power : {0.5, 0.8, 0.95}) {
      for (const OneSidedTest test : tests_on_counts) {
        const double smr = test_detectable_smr(test, E, power, 1.64);
        expect_relative(test_power(test, E, smr, 1.64), power,
                        name_of(test) + ", E = " + std::to_string(E), 1e-9);
      }
    }
  }
}

TEST(OneSidedTests, NamesGoBothWays) {
  for (std::size_t i = 0; i < one_sided_test_count; ++i) {
    const auto test = static_cast<OneSidedTest>(i);
    EXPECT_EQ(test_named(test_name(test)), test);
  }
  EXPECT_FALSE(test_named("Z"));
  EXPECT_EQ(test_column_word(OneSidedTest::z_corrected), "ztest_cc");
}

} // namespace
} // namespace analysis

namespace analysis {
namespace {

// From E_exact_safe on, the exact power never falls below the target (checked on a fine grid up
// to three times that E, and at each step of the critical count in that range, just after it);
// just below it, it still does.
TEST(ExactSafeExpected, ThePowerNeverFallsBelowTheTargetAgain) {
  for (const PlanCase plan : {PlanCase{2.0, 0.8, 1.64}, PlanCase{1.5, 0.9, 1.96},
                              PlanCase{3.0, 0.5, 1.64}, PlanCase{1.25, 0.8, 1.64}}) {
    const std::string where = "SMR " + std::to_string(plan.smr) + ", power " +
                              std::to_string(plan.power) + ", zalpha " +
                              std::to_string(plan.zalpha);
    const double safe = exact_safe_expected(plan.smr, plan.power, plan.zalpha);
    const double first = exact_expected_needed(plan.smr, plan.power, plan.zalpha);
    EXPECT_GE(safe, first) << where;
    constexpr int steps = 3000;
    for (int i = 0; i <= steps; ++i) {
      const double E = safe * (1.0 + 1e-9) + 2.0 * safe * i / steps;
      ASSERT_GE(exact_test_power(E, plan.smr, plan.zalpha), plan.power) << where << ", E " << E;
    }
    const double alpha = one_sided_alpha(plan.zalpha);
    for (double c = critical_count(safe, plan.zalpha); c < critical_count(3.0 * safe, plan.zalpha);
         c += 1.0) {
      const double after_step = mean_with_upper_tail(c, alpha) * (1.0 + 1e-12);
      ASSERT_GE(exact_test_power(after_step, plan.smr, plan.zalpha), plan.power)
          << where << ", just after count " << c;
    }
    if (safe > first) {
      bool falls_below = false;
      for (int i = 1; i <= steps && !falls_below; ++i) {
        const double E = first + (safe - first) * i / steps;
        falls_below = E < safe && exact_test_power(E, plan.smr, plan.zalpha) < plan.power;
      }
      EXPECT_TRUE(falls_below) << where << ": nothing below " << safe << " falls short";
    }
  }
}

} // namespace
} // namespace analysis

namespace analysis {
namespace {

// A deficit (SMR below 1): the exact test's power and E needed against the mpmath walk over the
// critical counts, no E on a fine grid below the answer reaching the power; the square root's
// E is the excess formula's, whose square does not mind the sign.
TEST(DeficitPlans, MatchTheReferenceAndAreTheSmallest) {
  for (const auto &row : reference_rows("deficit_power", SMR_LIMITS_FIXTURE)) {
    expect_relative(planned_power(OneSidedTest::exact, row[0], row[1], row[2]), row[3],
                    "deficit power, E = " + std::to_string(row[0]));
  }
  const auto plans = reference_rows("deficit_plan", SMR_LIMITS_FIXTURE);
  ASSERT_EQ(plans.size(), 4U);
  for (const auto &row : plans) {
    const std::string where = "SMR " + std::to_string(row[0]) + ", power " + std::to_string(row[1]);
    const double E = planned_expected_needed(OneSidedTest::exact, row[0], row[1], row[2]);
    expect_relative(E, row[3], where);
    EXPECT_GE(planned_power(OneSidedTest::exact, E * (1.0 + 1e-12), row[0], row[2]), row[1])
        << where;
    for (int i = 1; i < 400; ++i) {
      ASSERT_LT(planned_power(OneSidedTest::exact, E * i / 400.0, row[0], row[2]), row[1])
          << where << " at " << E * i / 400.0;
    }
  }
  const double sqrt_E = planned_expected_needed(OneSidedTest::sqrt, 0.5, 0.8, 1.64);
  expect_relative(planned_power(OneSidedTest::sqrt, sqrt_E, 0.5, 1.64), 0.8, "sqrt deficit");
}

} // namespace
} // namespace analysis
