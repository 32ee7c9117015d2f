// The classic method gives the dialogue's own figures: its 95% table limits, its p-value rule
// and its power, at full precision, with the sign of Zpower restored; arithmetic the dialogue
// could not carry out is a ClassicFault, never a run-time report.
#include "analysis/classic_statistics.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace analysis {
namespace {

class ClassicStatistics : public ::testing::Test {};

// The dialogue prints for 1.64 2 10 5: SMR 2.00 (.96 - 3.68), p-value .0318, Zpower .2124,
// power .5841. Its lower limit for O = 10 is the table's 4.80 / 5 exactly as a 32-bit real.
TEST_F(ClassicStatistics, GivesTheDialoguesFiguresAtFullPrecision) {
  const RecordResults results = classic_results(10.0F, 5.0F, {1.64, 2.0, 0.95});
  EXPECT_EQ(results.smr, 2.0);
  EXPECT_EQ(results.lower, static_cast<double>(4.80F / 5.0F));
  EXPECT_NEAR(results.upper, 3.68, 0.005);
  EXPECT_NEAR(results.p_one_sided, 0.0318, 0.00005);
  EXPECT_NEAR(results.zpower, -0.2124, 0.00005);
  EXPECT_NEAR(results.power, 0.5841, 0.00005);
  EXPECT_FALSE(results.p_two_sided || results.p_mid_two_sided ||
               results.power_of(OneSidedTest::exact));
}

// A deficit keeps the dialogue's reversed rule, P(X >= truncated E | mean O): for O = 3, E = 5
// that is P(X >= 5 | 3) = 0.1847, where the exact lower tail would be 0.2650.
TEST_F(ClassicStatistics, KeepsTheDialoguesPValueRuleForADeficit) {
  const RecordResults results = classic_results(3.0F, 5.0F, {1.64, 2.0, 0.95});
  EXPECT_NEAR(results.p_one_sided, 0.1847, 0.00005);
}

TEST_F(ClassicStatistics, ZpowerIsPositiveWhenThePowerIsBelowOneHalf) {
  const RecordResults results = classic_results(3.0F, 1.2F, {1.64, 2.0, 0.95});
  EXPECT_GT(results.zpower, 0.0);
  EXPECT_LT(results.power, 0.5);
}

// The dialogue's series can overshoot 1 by a unit in the last place of a 32-bit real: its
// p-value and power here are -1.19e-07 before they are held within [0, 1].
TEST_F(ClassicStatistics, ProbabilitiesAreHeldWithinZeroAndOne) {
  const RecordResults excess = classic_results(315000.0F, 300000.0F, {1.64, 2.0, 0.95});
  EXPECT_EQ(excess.p_one_sided, 0.0);
  const RecordResults deficit = classic_results(1.0F, 42.0F, {1.64, 0.5, 0.95});
  EXPECT_EQ(deficit.power, 0.0);
  EXPECT_GT(deficit.zpower, 5.0);
}

TEST_F(ClassicStatistics, ArithmeticFaultsBecomeExceptionsWithTheirMessage) {
  struct Case {
    float O, E, smr_theor;
    const char *message;
  };
  const Case cases[] = {
      {1073741824.0F, 5.0F, 2.0F,
       "the classic method cannot take these values (counts of 2^30 or more)"},
      {1e30F, 1e-30F, 2.0F, "the classic method overflows its 32-bit reals"},
      {5.0F, 0.0F, 2.0F, "the classic method divides by zero"},
      {10.0F, 5.0F, -1.0F, "the classic method fails in sqrt"},
  };
  for (const Case &c : cases) {
    try {
      (void)classic_results(c.O, c.E, {1.64, c.smr_theor, 0.95});
      ADD_FAILURE() << c.message << ": no fault";
    } catch (const ClassicFault &fault) {
      EXPECT_STREQ(fault.what(), c.message);
    }
  }
  // A fault leaves nothing behind: the next record is evaluated normally.
  EXPECT_EQ(classic_results(10.0F, 5.0F, {1.64, 2.0, 0.95}).smr, 2.0);
}

} // namespace
} // namespace analysis
