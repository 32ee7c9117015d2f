// The exact statistics against reference values computed independently with mpmath
// (tools/exact_fixture.py, stored in exact_fixture.csv), to 1e-9 relative, and the tails of
// large counts to 1e-14.
#include "analysis/exact_statistics.hpp"

#include "reference_values.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace analysis {
namespace {

using analysis_test::expect_relative;
using analysis_test::reference_rows;

TEST(ExactStatistics, GarwoodLimitsMatchTheReference) {
  const auto rows = reference_rows("limits");
  ASSERT_EQ(rows.size(), 48U);
  for (const auto &row : rows) {
    const MeanLimits limits = garwood_limits(row[0], row[1]);
    const std::string where = "O = " + std::to_string(row[0]) + ", level " + std::to_string(row[1]);
    expect_relative(limits.lower, row[2], "lower, " + where);
    expect_relative(limits.upper, row[3], "upper, " + where);
  }
}

TEST(ExactStatistics, PoissonTailsMatchTheReference) {
  const auto rows = reference_rows("tails");
  ASSERT_EQ(rows.size(), 14U);
  for (const auto &row : rows) {
    const PoissonTails tails = poisson_tails(row[0], row[1]);
    const std::string where = "O = " + std::to_string(row[0]) + ", mu " + std::to_string(row[1]);
    expect_relative(tails.upper, row[2], "P(X >= O), " + where);
    expect_relative(tails.lower, row[3], "P(X <= O), " + where);
    expect_relative(tails.point, row[4], "P(X = O), " + where);
  }
}

// Counts from 1e5 to 1e10, near the mean and in tails down to 1e-236, against tails summed term
// by term at 60 digits: every figure keeps 14 digits (the largest error measured is 1.4e-15).
// In double precision alone the far tails of O = 1e10 kept only 6 (P(X >= 1e10 | 9.999e9) was
// 2.4e-6 off), and in long double 9.
TEST(ExactStatistics, TailsOfLargeCountsKeepTheirDigits) {
  constexpr double large_count_tolerance = 1e-14;
  const auto rows = reference_rows("large_tails");
  ASSERT_EQ(rows.size(), 19U);
  for (const auto &row : rows) {
    const PoissonTails tails = poisson_tails(row[0], row[1]);
    const std::string where = "O = " + std::to_string(row[0]) + ", mu " + std::to_string(row[1]);
    expect_relative(tails.upper, row[2], "P(X >= O), " + where, large_count_tolerance);
    expect_relative(tails.lower, row[3], "P(X <= O), " + where, large_count_tolerance);
    expect_relative(tails.point, row[4], "P(X = O), " + where, large_count_tolerance);
  }
  const RecordResults excess = exact_results(1e10, 9.999e9, {1.64, 2.0, 0.95});
  expect_relative(excess.p_one_sided, 7.5945012109770733173e-24, "p of O = 1e10, E = 9.999e9",
                  large_count_tolerance);
}

TEST(ExactStatistics, ExactTestPowerMatchesTheReference) {
  const auto rows = reference_rows("power");
  ASSERT_EQ(rows.size(), 9U);
  for (const auto &row : rows) {
    const std::string where = "E = " + std::to_string(row[0]) + ", SMR " + std::to_string(row[1]);
    EXPECT_EQ(critical_count(row[0], row[2]), row[3]) << where;
    expect_relative(exact_test_power(row[0], row[1], row[2]), row[4], where);
  }
}

// The critical count is settled on the whole numbers whatever the starting estimate: at the
// extremes of E the estimate is far off, and the answer must still be the smallest count whose
// upper tail is at most alpha.
TEST(ExactStatistics, CriticalCountIsTheSmallestCountAtOrBelowAlpha) {
  for (const double E : {1e-9, 0.01, 0.3, 7.5, 640.0, 1e6}) {
    for (const double zalpha : {-1.0, 0.0, 1.64, 3.5, 8.0}) {
      const double alpha = one_sided_alpha(zalpha);
      const double c = critical_count(E, zalpha);
      const double tail_at_c = poisson_tails(c, E).upper;
      EXPECT_LE(tail_at_c, alpha) << "E " << E << " zalpha " << zalpha;
      if (c > 1.0) {
        EXPECT_GT(poisson_tails(c - 1.0, E).upper, alpha) << "E " << E << " zalpha " << zalpha;
      }
    }
  }
}

// At the largest counts accepted every figure is computed, and promptly: the critical count's
// search steps along whole numbers that stay distinct in a double.
TEST(ExactStatistics, TheLargestCountsAreComputed) {
  const StudyDesign design{1.64, 2.0, 0.95};
  for (const auto &[O, E] :
       {std::pair{largest_count, largest_count}, std::pair{0.0, largest_count},
        std::pair{largest_count, 1e-300}, std::pair{largest_count / 2, 1e-3}}) {
    EXPECT_NO_THROW(exact_results(O, E, design)) << O << " " << E;
  }
}

TEST(ExactStatistics, RecordFiguresTakeTheObservedDirection) {
  const StudyDesign design{1.64, 2.0, 0.95};
  // An excess: the upper tail, P(X >= 10 | 5).
  const RecordResults excess = exact_results(10.0, 5.0, design);
  expect_relative(excess.p_one_sided, 0.031828057306204811737, "excess p");
  expect_relative(*excess.p_two_sided, 2 * 0.031828057306204811737, "excess two-sided");
  expect_relative(*excess.p_mid_two_sided, 2 * 0.031828057306204811737 - 0.018132788707821873516,
                  "excess mid-p");
  // A deficit: the lower tail, P(X <= 3 | 5), not the reversed rule.
  const RecordResults deficit = exact_results(3.0, 5.0, design);
  expect_relative(deficit.p_one_sided, 0.2650259152973617058, "deficit p");
  // O = 0 with a small E: the smaller tail is above one half, the two-sided p-value is 1.
  const RecordResults none = exact_results(0.0, 0.5, design);
  EXPECT_EQ(*none.p_two_sided, 1.0);
  // Mid-p: twice P(X <= 0) less P(X = 0), which is e^-0.5 itself.
  expect_relative(*none.p_mid_two_sided, 0.6065306597126334236, "mid-p of O = 0");
  EXPECT_EQ(none.lower, 0.0);
  expect_relative(none.upper, 3.6888794541139363029 / 0.5, "upper of O = 0");
}

// By hand: zpower = 1.64 - 2 sqrt(5) (sqrt(2) - 1) = -0.2124190..., the power Phi(0.2124190...)
// = 0.584109...; with no effect to detect (SMR 1) zpower is zalpha and the power alpha.
bool is_probability(double p) { return p >= 0.0 && p <= 1.0; }

// At the corners of the accepted counts (O from 0 to 1e10, E from 1e-298 to 1e10) and levels,
// every figure stays a number: probabilities within [0, 1], finite limits around the SMR.
TEST(ExactStatistics, ExtremeCountsKeepEveryFigureInRange) {
  for (const double O : {0.0, 1.0, 2.0, 30.0, 1e5, 5e8, 1e10}) {
    for (const double E : {1e-298, 1e-200, 1e-10, 0.5, 1.0, 1e5, 6e8, 1e10}) {
      for (const double level : {1e-6, 0.95, 1.0 - 0x1p-53}) {
        const RecordResults results = exact_results(O, E, {1.64, 2.0, level});
        const std::string where = "O = " + std::to_string(O) + ", E = " + std::to_string(E) + " (" +
                                  std::to_string(std::log10(E)) + "), level " +
                                  std::to_string(level);
        EXPECT_TRUE(std::isfinite(results.smr) && std::isfinite(results.lower) &&
                    std::isfinite(results.upper))
            << where;
        EXPECT_TRUE(results.lower <= results.smr && results.smr <= results.upper) << where;
        EXPECT_TRUE(is_probability(results.p_one_sided) && is_probability(*results.p_two_sided) &&
                    is_probability(*results.p_mid_two_sided) && is_probability(results.power) &&
                    is_probability(*results.power_of(OneSidedTest::exact)))
            << where << ": " << results.p_one_sided << " " << *results.p_two_sided << " "
            << *results.p_mid_two_sided << " " << results.power << " "
            << *results.power_of(OneSidedTest::exact);
      }
    }
  }
}

TEST(ExactStatistics, SquareRootPowerIsSignedAndMatchesTheFormula) {
  const RecordResults results = exact_results(10.0, 5.0, {1.64, 2.0, 0.95});
  expect_relative(results.zpower, 1.64 - 2.0 * std::sqrt(5.0) * (std::sqrt(2.0) - 1.0), "zpower");
  EXPECT_LT(results.zpower, 0.0);
  EXPECT_NEAR(results.power, 0.58411, 5e-6);
  const RecordResults null_effect = exact_results(10.0, 5.0, {1.96, 1.0, 0.95});
  EXPECT_EQ(null_effect.zpower, 1.96);
  EXPECT_NEAR(null_effect.power, 0.0249979, 1e-7);
}

} // namespace
} // namespace analysis
