/*
 * Tests evaluate_record, which takes a StudyRecord's zalpha, smr_theor, observed and expected and
 * fills in the SMR, the confidence limits, the p-value, zpower and power, returning an optional
 * Fault rather than throwing it. The cases check the results against reference digits, the sign of
 * zpower, the sentinels left for negative counts, and which fault wins when several steps could
 * fail. They also check that a fault leaves the earlier results untouched and that faults come
 * back on a second thread. fault_raised_by turns each returned fault into its name.
 */
#include "stats/evaluate_record.hpp"

#include "stats/fault_trap.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <thread>

namespace stats {
namespace {

using fault_trap::fault_raised_by;

class EvaluateRecordTest : public ::testing::Test {
protected:
  // Every result field starts at 0 and the call must return no fault. A fault only fails the
  // expectation, so the record is still returned and the remaining checks still run.
  static StudyRecord evaluated(float zalpha, float smr_theor, float observed, float expected) {
    StudyRecord record{zalpha, smr_theor, observed, expected, 0, 0, 0, 0, 0, 0};
    EXPECT_FALSE(evaluate_record(record).has_value());
    return record;
  }
};

// Results are compared to half a unit of the last digit given.
constexpr double digits4 = 5e-5;

// Worked example for the first row: SMR = 10 / 5 = 2, and zpower = 1.64 - 2 * sqrt(5) * (sqrt(2) -
// 1) = 1.64 - 4.4721 * 0.41421 = -0.2124, whose upper normal tail gives power 0.5841.
TEST_F(EvaluateRecordTest, ResultsOfTypicalStudies) {
  struct Case {
    const char *what;
    float zalpha, smr_theor, observed, expected;
    double smr, ci_lower, ci_upper, p_value, zpower, power;
  };
  const Case cases[] = {
      {"more observed than expected", 1.64F, 2, 10, 5, //
       2.0, 0.96, 3.678, 0.0318, -0.2124, 0.5841},
      {"fewer observed: the tail is reversed", 1.64F, 1.5F, 3, 5, //
       0.6, 0.1238, 1.754, 0.1847, 0.6349, 0.2627},
      {"count above the limit tables", 1.64F, 2, 60, 40, //
       1.5, 1.1446, 1.9308, 0.0019, -3.5994, 0.9998},
      {"no effect: Zpower is zalpha", 1.64F, 1, 10, 5, //
       2.0, 0.96, 3.678, 0.0318, 1.64, 0.0505},
      {"no events", 1.96F, 2, 0, 2.5F, //
       0.0, 0.0, 1.476, 0.0, 0.6501, 0.2578},
      {"truncated E is 0: p-value 1", 1.64F, 2, 0, 0.5F, //
       0.0, 0.0, 7.38, 1.0, 1.0542, 0.1459},
      {"truncated count 5 is below E 5.2", 1.64F, 2, 5.7F, 5.2F, //
       1.0962, 0.3115, 2.2442, 0.6728, -0.2491, 0.5984},
      {"negative O: mean -0.5 gives the sentinel", 1.64F, 2, -0.5F, 4, //
       -0.125, 0.0, 0.9225, 2.0, -0.0169, 0.5067},
      {"Zpower exactly 0", 2.0F, 4, 1, 1, //
       1.0, 0.0253, 5.57, 0.6321, 0.0, 0.5},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const StudyRecord r = evaluated(c.zalpha, c.smr_theor, c.observed, c.expected);
    EXPECT_NEAR(r.smr, c.smr, digits4);
    EXPECT_NEAR(r.ci_lower, c.ci_lower, digits4);
    EXPECT_NEAR(r.ci_upper, c.ci_upper, digits4);
    EXPECT_NEAR(r.p_value, c.p_value, digits4);
    EXPECT_NEAR(r.zpower, c.zpower, digits4);
    // For these rows zpower_magnitude is the plain absolute value; the minus-zero test below shows
    // where it keeps the sign.
    EXPECT_EQ(zpower_magnitude(r), std::fabs(r.zpower));
    EXPECT_NEAR(r.power, c.power, digits4);
    // The inputs are left as they were.
    EXPECT_EQ(r.zalpha, c.zalpha);
    EXPECT_EQ(r.smr_theor, c.smr_theor);
    EXPECT_EQ(r.observed, c.observed);
    EXPECT_EQ(r.expected, c.expected);
  }
}

TEST_F(EvaluateRecordTest, PowerIsTheNormalTailBeyondTheSignedZpower) {
  // power = P(Z > zpower), zpower = zalpha - 2 sqrt(E) (sqrt(smr_theor) - 1) with its sign.
  for (const float smr_theor : {0.25F, 0.8F, 1.0F, 1.2F, 1.5F, 2.0F, 3.0F}) {
    for (const float expected : {0.5F, 2.0F, 5.0F, 10.0F, 20.0F}) {
      SCOPED_TRACE(::testing::Message() << "smr_theor " << smr_theor << ", E " << expected);
      const StudyRecord r = evaluated(1.64F, smr_theor, 4, expected);
      const double signed_zpower =
          1.64 - 2 * std::sqrt(static_cast<double>(expected)) * (std::sqrt(smr_theor) - 1);
      EXPECT_NEAR(r.zpower, signed_zpower, 1e-5);
      // 0.5 * erfc(z / sqrt 2) is P(Z > z) for a standard normal Z, so a negative zpower gives
      // power above one half.
      EXPECT_NEAR(r.power, 0.5 * std::erfc(signed_zpower / std::sqrt(2.0)), 1e-6);
    }
  }
}

TEST_F(EvaluateRecordTest, StrongEffectGivesPowerOneInsteadOfOverflow) {
  // Zpower = 1.64 - 20 = -18.36: the error-function series leaves the 32-bit range.
  StudyRecord r{1.64F, 4, 100, 100, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(fault_raised_by([&] { return evaluate_record(r); }), "none");
  EXPECT_NEAR(r.zpower, -18.36, digits4);
  EXPECT_EQ(r.power, 1.0F);
  EXPECT_NEAR(r.smr, 1.0, digits4);
  EXPECT_NEAR(r.ci_lower, 0.8136, digits4);
  EXPECT_NEAR(r.ci_upper, 1.2163, digits4);

  // The other direction: Zpower = 1.64 + 20, power 0.
  r = evaluated(1.64F, 0, 100, 100);
  EXPECT_NEAR(r.zpower, 21.64, digits4);
  EXPECT_EQ(r.power, 0.0F);
}

TEST_F(EvaluateRecordTest, ZpowerOfMinusZeroKeepsItsSignInTheMagnitude) {
  // zalpha = -0 and no effect: Zpower = -0 - 0 = -0, which the dialogue shows as it is.
  const StudyRecord r = evaluated(-0.0F, 1, 4, 5);
  // signbit is needed because -0 and +0 compare equal, so EXPECT_EQ could not tell them apart.
  EXPECT_TRUE(std::signbit(r.zpower));
  EXPECT_TRUE(std::signbit(zpower_magnitude(r)));
  EXPECT_EQ(r.power, 0.5F);
}

TEST_F(EvaluateRecordTest, NoEventsAgainstManyExpectedGivesPValueZero) {
  // A truncated E of 26 or more makes 52 or more degrees of freedom: the logarithmic sum, at 0.
  for (const float expected : {25.9F, 26.0F, 30.0F, 1000.0F}) {
    SCOPED_TRACE(expected);
    StudyRecord r{1.64F, 2, 0, expected, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(fault_raised_by([&] { return evaluate_record(r); }), "none");
    EXPECT_EQ(r.p_value, 0.0F);
  }
}

TEST_F(EvaluateRecordTest, NegativeCountLeavesTheLimitsUnset) {
  for (const float observed : {-1.0F, -1.5F, -3.0F, -1e9F}) {
    SCOPED_TRACE(observed);
    const StudyRecord r = evaluated(1.64F, 2, observed, 5);
    // 1.0e8 and the p-value 2.0 are the values the record carries when the count is negative.
    EXPECT_EQ(r.ci_lower, 1.0e8F);
    EXPECT_EQ(r.ci_upper, 1.0e8F);
    EXPECT_EQ(r.p_value, 2.0F); // reversed direction with a negative mean
    // The tolerance grows with the count because the 32-bit quotient of -1e9 / 5 is only good to a
    // few parts in 10^8.
    EXPECT_NEAR(r.smr, observed / 5.0, 1e-6 * std::fabs(observed));
    // Power does not depend on observed: zalpha 1.64, smr_theor 2 and E 5 match the first typical
    // row, hence 0.5841 again.
    EXPECT_NEAR(r.power, 0.5841, digits4);
  }
}

// Several rows pin the order of the steps. O / E is divided before O is made a count, the count
// comes before the square roots, and sqrt(E) comes before sqrt(smr_theor). For example, O = 2^30
// with E = 0 names divide_by_zero, not invalid.
TEST_F(EvaluateRecordTest, ArithmeticThatCannotBeCarriedOutRaisesItsFault) {
  constexpr float two_30 = 1073741824.0F;       // 2^30
  // Between 2^29 and 2^30 the 32-bit reals are 64 apart, so this is 2^30 - 64. It can be made a
  // count, so the run goes on to fail at sqrt(-1).
  constexpr float below_two_30 = 1073741760.0F; // the 32-bit real just below 2^30
  struct Case {
    const char *what;
    float zalpha, smr_theor, observed, expected;
    std::string fault;
  };
  const Case cases[] = {
      {"E = 0", 1.64F, 2, 5, 0, "divide_by_zero"},
      {"E = -0", 1.64F, 2, 5, -0.0F, "divide_by_zero"},
      {"O = E = 0", 1.64F, 2, 0, 0, "invalid"},
      {"O / E beyond the 32-bit range", 1.64F, 2, 1e30F, 1e-30F, "overflow"},
      {"E < 0, at the square root of E", 1.64F, 2, 3, -4, "domain sqrt"},
      {"E < 0 with O above E", 1.64F, 2, 10, -4, "domain sqrt"},
      {"smr_theor < 0", 1.64F, -1, 10, 5, "domain sqrt"},
      {"O = 2^30 cannot be made a count", 1.64F, 2, two_30, 1, "invalid"},
      {"O = -2^30 cannot be made a count", 1.64F, 2, -two_30, 1, "invalid"},
      {"E = 2^30 cannot be made a count", 1.64F, 2, 1, two_30, "invalid"},
      {"O just below 2^30 can be made a count", 1.64F, 2, below_two_30, -1, "domain sqrt"},
      {"the division comes before the count", 1.64F, 2, two_30, 0, "divide_by_zero"},
      {"the count comes before the square roots", 1.64F, -1, two_30, -4, "invalid"},
      {"E < 0 comes before smr_theor < 0", 1.64F, -1, 3, -4, "domain sqrt"},
      {"zalpha 3e38: x^2 / 2 of the series overflows", 3e38F, 1, 1, 1, "overflow"},
      {"infinite zalpha: Zpower overflows", std::numeric_limits<float>::infinity(), 1, 1, 1,
       "overflow"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    StudyRecord r{c.zalpha, c.smr_theor, c.observed, c.expected, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(fault_raised_by([&] { return evaluate_record(r); }), c.fault);
  }
}

TEST_F(EvaluateRecordTest, FaultLeavesTheRecordAsItWas) {
  // The results of the record before; a fault partway (after the SMR and the limits, at the
  // square root of smr_theor) must not leave half of a new record's results behind.
  StudyRecord r = evaluated(1.64F, 2, 10, 5);
  const StudyRecord before = r;
  r.smr_theor = -1;
  EXPECT_EQ(fault_raised_by([&] { return evaluate_record(r); }), "domain sqrt");
  // Exact equality is used: the fields must hold the previous bits, not merely values close to
  // them.
  EXPECT_EQ(r.smr, before.smr);
  EXPECT_EQ(r.ci_lower, before.ci_lower);
  EXPECT_EQ(r.ci_upper, before.ci_upper);
  EXPECT_EQ(r.p_value, before.p_value);
  EXPECT_EQ(r.zpower, before.zpower);
  EXPECT_EQ(r.power, before.power);
}

TEST_F(EvaluateRecordTest, FaultsAreReturnedOnAnyThread) {
  // The evaluation ahead calls evaluate_record on a second thread: its faults are returned
  // there as on the main thread.
  std::string on_second_thread;
  std::thread ahead([&on_second_thread] {
    StudyRecord zero_expected{1.64F, 2.0F, 5.0F, 0.0F, 0, 0, 0, 0, 0, 0};
    on_second_thread = fault_raised_by([&] { return evaluate_record(zero_expected); });
  });
  // join comes before on_second_thread is read, so the thread's write is complete when it is
  // checked.
  ahead.join();
  EXPECT_EQ(on_second_thread, "divide_by_zero");
  StudyRecord overflow{1.64F, 2, 1e30F, 1e-30F, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(fault_raised_by([&] { return evaluate_record(overflow); }), "overflow");
}

} // namespace
} // namespace stats
