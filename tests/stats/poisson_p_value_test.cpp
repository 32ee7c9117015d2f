#include "stats/poisson_p_value.hpp"

#include "stats/fault_trap.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace stats {
namespace {

using fault_trap::fault_raised_by;

class PoissonPValueTest : public ::testing::Test {};

TEST_F(PoissonPValueTest, ProbabilityOfTheCountOrMore) {
  struct Case {
    std::int32_t n;
    float mu;
    double p;
    double tolerance;
  };
  const Case cases[] = {
      {10, 5.0F, 0.0318, 5e-5},  {5, 3.0F, 0.1847, 5e-5},    {1, 0.02F, 0.0198, 5e-5},
      {5, 5.7F, 0.6728, 5e-5},   {60, 40.0F, 0.00188, 5e-6}, // df 120: logarithmic sum
      {26, 30.0F, 0.7916, 5e-5}, {25, 30.0F, 0.8428, 5e-5},  // df 52 and 50 on either side
      {0, 7.0F, 1.0, 0.0},       {0, -7.0F, 1.0, 0.0},       // no count: certain
      {3, -1.0F, 2.0, 0.0},      {-2, 5.0F, 2.0, 0.0},       // sentinel
      {4, -0.5F, 2.0, 0.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::Message() << "n " << c.n << ", mu " << c.mu);
    EXPECT_NEAR(poisson_p_value(c.n, c.mu), c.p, c.tolerance);
  }
}

TEST_F(PoissonPValueTest, NoEventsExpectedGivesZeroForAnyPositiveCount) {
  // x = 0 needs no logarithm, however large the count (df above 50 takes the logarithmic sum).
  for (const std::int32_t n : {1, 2, 25, 26, 30, 1000}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(poisson_p_value(n, 0.0F), 0.0F);
  }
}

TEST_F(PoissonPValueTest, FaultsOfTheArguments) {
  // 2 mu beyond the 32-bit range is an overflow where it is stored.
  EXPECT_EQ(fault_raised_by([] { poisson_p_value(5, 3e38F); }), "overflow");
  // A count of 2^30 or more cannot be doubled into degrees of freedom.
  const std::int32_t too_large = std::int32_t{1} << 30;
  EXPECT_EQ(fault_raised_by([&] { poisson_p_value(too_large, 1.0F); }), "invalid");
  EXPECT_EQ(fault_raised_by([&] { poisson_p_value(-too_large, 1.0F); }), "invalid");
  EXPECT_EQ(
      fault_raised_by([] { poisson_p_value(std::numeric_limits<std::int32_t>::min(), 1.0F); }),
      "invalid");
  EXPECT_EQ(fault_raised_by([&] { poisson_p_value(-(too_large - 1), 1.0F); }), "none");
}

} // namespace
} // namespace stats
