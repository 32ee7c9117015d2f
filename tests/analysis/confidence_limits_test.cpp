// The limits besides Garwood's and the two-sided p-values besides the central one: mid-P limits,
// minimum-likelihood and Blaker p-values against mpmath references (tools/limits_tests_fixture.py,
// stored in limits_tests_fixture.csv), Byar's limits against figures of R's epiR::epi.smr, and
// every method's limits and p-values kept in range at the extremes of the counts and levels.
#include "analysis/exact_statistics.hpp"
#include "analysis/limits/confidence_limits.hpp"
#include "analysis/limits/two_sided_p.hpp"

#include "reference_values.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace analysis {
namespace {

using analysis_test::expect_relative;
using analysis_test::reference_rows;

TEST(ConfidenceLimits, MidPLimitsMatchTheReference) {
  const auto rows = reference_rows("mid_p_limits", SMR_LIMITS_FIXTURE);
  ASSERT_EQ(rows.size(), 16U);
  for (const auto &row : rows) {
    const MeanLimits limits = mid_p_limits(row[0], row[1]);
    const std::string where = "O = " + std::to_string(row[0]) + ", level " + std::to_string(row[1]);
    expect_relative(limits.lower, row[2], "lower, " + where);
    expect_relative(limits.upper, row[3], "upper, " + where);
  }
}

// epiR 2.0 prints for epi.smr(obs = 3, exp = 4.2, method = "byar"): 0.1435649 and 2.086992,
// which are the mean's limits 0.6029726 and 8.765366 divided by 4.2.
TEST(ConfidenceLimits, ByarLimitsMatchEpiR) {
  const MeanLimits limits = byar_limits(3.0, 0.95);
  expect_relative(limits.lower / 4.2, 0.1435649, "lower", 5e-7);
  expect_relative(limits.upper / 4.2, 2.086992, "upper", 5e-7);
  EXPECT_EQ(byar_limits(0.0, 0.95).lower, 0.0);
  // O = 1 at 99.9%: the cube of a negative number, held at 0.
  EXPECT_EQ(byar_limits(1.0, 0.999).lower, 0.0);
}

// The score limits are the two means at which the score statistic (O - mu)^2 / mu equals z^2.
TEST(ConfidenceLimits, ScoreLimitsAreWhereTheScoreStatisticMeetsZ) {
  const double z = 1.959963984540054;
  for (const double O : {1.0, 4.0, 37.0, 1e6}) {
    const MeanLimits limits = score_limits(O, 0.95);
    for (const double mu : {limits.lower, limits.upper}) {
      expect_relative((O - mu) * (O - mu) / mu, z * z, "O = " + std::to_string(O), 1e-9);
    }
  }
  const MeanLimits none = score_limits(0.0, 0.95);
  EXPECT_EQ(none.lower, 0.0);
  expect_relative(none.upper, z * z, "upper of O = 0");
}

// Each method's limits at every corner of the counts and levels accepted: finite and ordered,
// and at the usual levels the lower at or below O and the upper above it (at a level near 0 the
// mid-P limits close on the mean whose mid-P tail is one half, about O + 1/6, above O).
TEST(ConfidenceLimits, EveryMethodBracketsTheCountAtTheExtremes) {
  for (const LimitMethod method :
       {LimitMethod::exact, LimitMethod::mid_p, LimitMethod::byar, LimitMethod::score}) {
    for (const double O : {0.0, 1.0, 2.0, 30.0, 1e5, 5e8, 1e10}) {
      for (const double level : {1e-6, 0.95, 1.0 - 0x1p-53}) {
        const MeanLimits limits = mean_limits(method, O, level);
        const std::string where = "method " + std::to_string(static_cast<int>(method)) +
                                  ", O = " + std::to_string(O) + ", level " + std::to_string(level);
        EXPECT_TRUE(std::isfinite(limits.lower) && std::isfinite(limits.upper)) << where;
        EXPECT_TRUE(limits.lower >= 0.0 && limits.lower <= limits.upper)
            << where << ": " << limits.lower << " " << limits.upper;
        if (level >= 0.5) {
          EXPECT_TRUE(limits.lower <= O && limits.upper > O)
              << where << ": " << limits.lower << " " << limits.upper;
        }
      }
    }
  }
}

TEST(TwoSidedP, MinlikeAndBlakerMatchTheReference) {
  const auto rows = reference_rows("two_sided", SMR_LIMITS_FIXTURE);
  ASSERT_EQ(rows.size(), 13U);
  for (const auto &row : rows) {
    const PoissonTails tails = poisson_tails(row[0], row[1]);
    const std::string where = "O = " + std::to_string(row[0]) + ", mu " + std::to_string(row[1]);
    expect_relative(minlike_two_sided(row[0], row[1], tails), row[2], "minlike, " + where);
    expect_relative(blaker_two_sided(row[0], row[1], tails), row[3], "Blaker, " + where);
  }
}

// Blaker's p-value never exceeds the central one (it adds at most the opposite tail the central
// one doubles), and both it and the minimum-likelihood one are probabilities, out to counts of
// 1e10 and tails far beyond the double range.
TEST(TwoSidedP, StayWithinTheirBoundsAtTheExtremes) {
  for (const double O : {0.0, 1.0, 7.0, 1e5, 1e10}) {
    for (const double mu : {1e-298, 0.3, 7.0, 1e5, 9.9999e9, 1e10}) {
      const PoissonTails tails = poisson_tails(O, mu);
      const double central = central_two_sided(tails);
      const double minlike = minlike_two_sided(O, mu, tails);
      const double blaker = blaker_two_sided(O, mu, tails);
      const std::string where = "O = " + std::to_string(O) + ", mu " + std::to_string(mu);
      EXPECT_TRUE(minlike >= 0.0 && minlike <= 1.0) << where << ": " << minlike;
      EXPECT_TRUE(blaker >= 0.0 && blaker <= central * (1.0 + 1e-6)) << where << ": " << blaker;
    }
  }
}

} // namespace
} // namespace analysis
