#include "stats/chi_square/chi_square_upper_tail.hpp"

#include "stats/fault_trap.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace stats {
namespace {

using fault_trap::fault_raised_by;

class ChiSquareTest : public ::testing::Test {};

TEST_F(ChiSquareTest, UpperTailOnEveryBranch) {
  struct Case {
    float x;
    std::int32_t df;
    double q;
    double tolerance;
  };
  // Reference values to the digits given; the others from the regularised incomplete gamma.
  const Case cases[] = {
      {3.84F, 1, 0.0500, 5e-5},       // odd, normal integral only
      {5.99F, 2, 0.0500, 5e-5},       // even, e^(-x/2) only
      {7.81F, 3, 0.0501, 5e-5},       // odd product sum
      {9.49F, 4, 0.0500, 5e-5},       // even product sum
      {11.07F, 5, 0.0500, 5e-5},      //
      {60.0F, 49, 0.13486, 5e-5},     // last odd df of the product sum
      {67.5F, 50, 0.0500, 5e-5},      // last df of the product sum
      {60.0F, 50, 0.15724, 5e-5},     //
      {60.0F, 51, 0.1818, 5e-5},      // first df of the logarithmic sum, odd
      {67.5F, 52, 0.0729, 5e-5},      // logarithmic sum, even
      {60.0F, 52, 0.20836, 5e-5},     //
      {100.0F, 60, 0.00091683, 5e-8}, //
      {400.0F, 4, 0.0, 0.0},          // x >= 358: e^(-x/2) left out, nothing left
      {400.0F, 400, 0.49060, 5e-5},   // x >= 358, logarithmic sum
      {360.0F, 360, 0.49009, 5e-5},   //
      {500.0F, 400, 0.00048221, 5e-8},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::Message() << "x " << c.x << ", df " << c.df);
    EXPECT_NEAR(chi_square_upper_tail(c.x, c.df), c.q, c.tolerance);
  }
}

TEST_F(ChiSquareTest, ZeroGivesOneForEveryDegreeOfFreedom) {
  for (const std::int32_t df : {1, 2, 3, 4, 5, 49, 50, 51, 52, 100, 1001}) {
    SCOPED_TRACE(df);
    EXPECT_EQ(fault_raised_by([&] { EXPECT_EQ(chi_square_upper_tail(0.0F, df), 1.0F); }), "none");
    EXPECT_EQ(chi_square_upper_tail(-0.0F, df), 1.0F);
  }
}

TEST_F(ChiSquareTest, NegativeXOrNoDegreesOfFreedomGiveTheSentinel) {
  EXPECT_EQ(chi_square_upper_tail(-1.0F, 4), -1.0F);
  EXPECT_EQ(chi_square_upper_tail(-1e-30F, 60), -1.0F);
  EXPECT_EQ(chi_square_upper_tail(5.0F, 0), -1.0F);
  EXPECT_EQ(chi_square_upper_tail(5.0F, -4), -1.0F);
  EXPECT_EQ(chi_square_upper_tail(0.0F, 0), -1.0F);
}

} // namespace
} // namespace stats
