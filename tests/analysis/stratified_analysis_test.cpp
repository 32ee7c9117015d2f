// The stratified analysis: pooled sums, the heterogeneity and trend tests and the comparison of
// two SMRs, against a worked table computed by hand from the formulas of Breslow and Day and
// against reference values computed independently (tools/stratified_fixture.py, exact fractions
// and mpmath, stored in stratified_fixture.csv), to 1e-9 relative.
#include "analysis/stratified/count_sums.hpp"
#include "analysis/stratified/exact_homogeneity.hpp"
#include "analysis/stratified/heterogeneity_test.hpp"
#include "analysis/stratified/pooled_strata.hpp"
#include "analysis/stratified/smr_comparison.hpp"
#include "analysis/stratified/trend_test.hpp"

#include "reference_values.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

namespace analysis {
namespace {

using analysis_test::expect_relative;

std::vector<std::vector<double>> fixture_rows(const std::string &kind) {
  return analysis_test::reference_rows(kind, SMR_STRATIFIED_FIXTURE);
}

PooledStrata fixture_pool() {
  PooledStrata pool;
  for (const auto &row : fixture_rows("stratum")) {
    pool.add({row[0], row[1], row[2]});
  }
  return pool;
}

TEST(StratifiedAnalysis, TheSixRowTableMatchesTheReference) {
  const PooledStrata pool = fixture_pool();
  ASSERT_EQ(pool.strata().size(), 6U);
  const auto pooled = fixture_rows("pooled").at(0);
  EXPECT_EQ(pool.sums().observed(), pooled[0]);
  expect_relative(pool.sums().expected(), pooled[1], "pooled E", 1e-15);
  expect_relative(pool.sums().observed() / pool.sums().expected(), pooled[2], "pooled SMR");

  const auto reference = fixture_rows("heterogeneity").at(0);
  const auto heterogeneity = heterogeneity_test(pool.strata());
  ASSERT_TRUE(heterogeneity.has_value());
  expect_relative(heterogeneity->chi_square, reference[0], "heterogeneity chi-square");
  EXPECT_EQ(heterogeneity->degrees_of_freedom, reference[1]);
  expect_relative(heterogeneity->p_value, reference[2], "heterogeneity p");
  // Fitted counts from 2.1 to 5.6: the exact p-value is given, from every split of the deaths.
  ASSERT_TRUE(heterogeneity->p_exact.has_value());
  expect_relative(*heterogeneity->p_exact, reference[3], "heterogeneity exact p");

  const auto trend_reference = fixture_rows("trend").at(0);
  const auto trend = trend_test(pool.strata());
  ASSERT_TRUE(trend.has_value());
  expect_relative(trend->chi_square, trend_reference[0], "trend chi-square");
  expect_relative(trend->p_value, trend_reference[1], "trend p");
  EXPECT_EQ(trend->direction, TrendDirection::increasing);
}

// A worked table, computed by hand from the formulas of Breslow and Day (vol. II, ch. 3):
// O = 2, 6, 12 and E = 4, 5, 6 give SMR = 20/15 = 4/3 and fitted counts 16/3, 20/3, 8, so
//   X^2 = (10/3)^2 / (16/3) + (2/3)^2 / (20/3) + 4^2 / 8 = 25/12 + 1/15 + 2 = 249/60 on 2 df;
// with scores 1, 2, 3 the trend's numerator is -10/3 - 4/3 + 12 = 22/3 and its variance
//   (16/3 + 80/3 + 72) - (16/3 + 40/3 + 24)^2 / 20 = 104 - 16384/180 = 584/45,
// so X^2 = (22/3)^2 / (584/45) = 605/146, rising. Scores in the other order give the same
// statistic falling, and scores shifted or scaled (10, 20, 30) the same statistic.
TEST(StratifiedAnalysis, AWorkedTableByHand) {
  const std::vector<Stratum> strata{{2, 4, 1}, {6, 5, 2}, {12, 6, 3}};
  const auto heterogeneity = heterogeneity_test(strata);
  ASSERT_TRUE(heterogeneity.has_value());
  expect_relative(heterogeneity->chi_square, 249.0 / 60.0, "heterogeneity", 1e-14);
  EXPECT_EQ(heterogeneity->degrees_of_freedom, 2.0);
  // On 2 df the tail is exp(-X^2 / 2).
  expect_relative(heterogeneity->p_value, std::exp(-249.0 / 120.0), "p on 2 df", 1e-14);
  EXPECT_FALSE(heterogeneity->p_exact.has_value()) << "every fitted count is 5 or more";

  struct Case {
    std::vector<double> scores;
    TrendDirection direction;
  };
  for (const Case &c :
       {Case{{1, 2, 3}, TrendDirection::increasing}, Case{{3, 2, 1}, TrendDirection::decreasing},
        Case{{10, 20, 30}, TrendDirection::increasing}}) {
    std::vector<Stratum> scored = strata;
    for (std::size_t i = 0; i < scored.size(); ++i) {
      scored[i].score = c.scores[i];
    }
    const auto trend = trend_test(scored);
    ASSERT_TRUE(trend.has_value());
    expect_relative(trend->chi_square, 605.0 / 146.0, "trend", 1e-14);
    expect_relative(trend->p_value, std::erfc(std::sqrt(605.0 / 146.0 / 2.0)), "p on 1 df", 1e-13);
    EXPECT_EQ(trend->direction, c.direction);
  }
}

// Where a test is not defined it gives nothing; where every stratum agrees it gives p = 1.
TEST(StratifiedAnalysis, TestsWithoutAnAnswer) {
  EXPECT_FALSE(heterogeneity_test(std::vector<Stratum>{{3, 2, 1}}).has_value()) << "one stratum";
  const std::vector<Stratum> no_deaths{{0, 2, 1}, {0, 3, 2}};
  const auto none = heterogeneity_test(no_deaths);
  ASSERT_TRUE(none.has_value());
  EXPECT_EQ(none->chi_square, 0.0);
  EXPECT_EQ(none->p_value, 1.0);
  EXPECT_EQ(none->p_exact, 1.0);
  EXPECT_FALSE(trend_test(no_deaths).has_value()) << "no deaths";
  EXPECT_FALSE(trend_test(std::vector<Stratum>{{3, 2, 0.1}, {5, 3, 0.1}, {1, 4, 0.1}}).has_value())
      << "one score";
  // Scores whose sums leave the double range: no trend rather than NaN; a statistic beyond it
  // is far in the tail.
  const std::vector<Stratum> extreme{{9e9, 1e-298, 1e300}, {0, 1e9, -1e300}};
  EXPECT_FALSE(trend_test(extreme).has_value());
  EXPECT_EQ(heterogeneity_test(extreme)->p_value, 0.0);
  // Counts in proportion to E: no heterogeneity, no trend.
  const std::vector<Stratum> even{{2, 1, 1}, {4, 2, 2}, {6, 3, 3}};
  EXPECT_EQ(heterogeneity_test(even)->chi_square, 0.0);
  EXPECT_EQ(heterogeneity_test(even)->p_value, 1.0);
  EXPECT_EQ(trend_test(even)->direction, TrendDirection::none);
}

// Two strata: the exact test is the binomial test of O1 in n at E1 / (E1 + E2), the outcomes as
// far from the fitted count as O1 or farther, summed here term by term.
TEST(StratifiedAnalysis, ExactHomogeneityOfTwoStrataIsTheirBinomialTest) {
  const double n = 9.0;
  const double p = 1.5 / 6.0; // E = 1.5 and 4.5: fitted counts 2.25 and 6.75
  const std::vector<Stratum> strata{{6, 1.5, 0}, {3, 4.5, 0}};
  double by_hand = 0.0;
  for (double x = 0.0; x <= n; x += 1.0) {
    if (std::fabs(x - n * p) >= 6.0 - n * p) {
      by_hand += std::tgamma(n + 1) / (std::tgamma(x + 1) * std::tgamma(n - x + 1)) *
                 std::pow(p, x) * std::pow(1 - p, n - x);
    }
  }
  const auto test = heterogeneity_test(strata);
  ASSERT_TRUE(test.has_value() && test->p_exact.has_value());
  expect_relative(*test->p_exact, by_hand, "two strata", 1e-13);
}

// Large counts beside a small stratum: the enumeration gives no exact p-value rather than a
// wrong one, promptly, whether the splits are too many to try (13 strata, 26,000 deaths) or the
// steps run out on the way (6 strata, 2,000 deaths: 2.7e14 splits); the chi-square's stands.
TEST(StratifiedAnalysis, ExactHomogeneityGivesUpAtItsBounds) {
  for (const auto &[strata_count, deaths_each] : {std::pair{12, 2000.0}, std::pair{5, 400.0}}) {
    std::vector<Stratum> strata;
    for (int i = 0; i < strata_count; ++i) {
      strata.push_back({deaths_each + 7.0 * i, deaths_each, 0});
    }
    strata.push_back({1, 0.5, 0});
    const auto start = std::chrono::steady_clock::now();
    const auto test = heterogeneity_test(strata);
    ASSERT_TRUE(test.has_value());
    EXPECT_FALSE(test->p_exact.has_value()) << strata_count << " strata";
    EXPECT_GT(test->p_value, 0.0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  }
}

TEST(StratifiedAnalysis, TwoSmrsComparedMatchTheReference) {
  const auto rows = fixture_rows("compare");
  ASSERT_EQ(rows.size(), 6U);
  for (const auto &row : rows) {
    const SmrComparison comparison = compare_smrs(row[0], row[1], row[2], row[3], row[4]);
    const std::string where = "O1 " + std::to_string(row[0]) + ", O2 " + std::to_string(row[2]);
    for (const auto &[actual, expected, what] : {std::tuple{comparison.ratio, row[5], "ratio"},
                                                 std::tuple{comparison.lower, row[6], "lower"},
                                                 std::tuple{comparison.upper, row[7], "upper"},
                                                 std::tuple{comparison.p_two_sided, row[8], "p"}}) {
      if (std::isinf(expected)) {
        EXPECT_TRUE(std::isinf(actual)) << what << ", " << where;
      } else {
        expect_relative(actual, expected, std::string(what) + ", " + where);
      }
    }
  }
}

// A count at the mean, and symmetric outcomes of an even split, take the whole distribution or
// both tails alike.
TEST(StratifiedAnalysis, BinomialTwoSidedPValue) {
  EXPECT_EQ(binomial_two_sided_p(5, 10, 0.5), 1.0);
  EXPECT_EQ(binomial_two_sided_p(0, 10, 0.5), 2.0 / 1024.0);
  expect_relative(binomial_two_sided_p(8, 10, 0.5), binomial_two_sided_p(2, 10, 0.5), "mirror",
                  1e-15);
  expect_relative(binomial_two_sided_p(8, 10, 0.5), 2.0 * 56.0 / 1024.0, "two tails", 1e-14);
}

// A million rows of E = 0.1 sum to 100000 exactly, where a plain running sum drifts by 1e-6.
TEST(StratifiedAnalysis, SumsOfManyRowsKeepTheirDigits) {
  CountSums sums;
  for (int i = 0; i < 1'000'000; ++i) {
    sums.add(1.0, 0.1);
  }
  EXPECT_EQ(sums.observed(), 1e6);
  EXPECT_EQ(sums.expected(), 100000.0);
  EXPECT_EQ(sums.rows(), 1'000'000U);
}

} // namespace
} // namespace analysis
