#include "stats/normal.hpp"

#include "stats/fault_trap.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace stats {
namespace {

using fault_trap::fault_raised_by;

class ErfSeriesTest : public ::testing::Test {};

TEST_F(ErfSeriesTest, AgreesWithTheErrorFunction) {
  // The sum is kept in 32-bit reals, which costs up to about 1.4e-6 near x = 12.
  for (int i = 1; i <= 1330; ++i) {
    const float x = static_cast<float>(i) / 100.0F;
    SCOPED_TRACE(x);
    EXPECT_NEAR(erf_series(x), std::erf(static_cast<double>(x) / std::sqrt(2.0)), 2e-6);
  }
}

TEST_F(ErfSeriesTest, ZeroAndBelowGiveZero) {
  EXPECT_EQ(erf_series(0.0F), 0.0F);
  EXPECT_EQ(erf_series(-0.0F), 0.0F);
  EXPECT_EQ(erf_series(-1.645F), 0.0F);
  EXPECT_EQ(erf_series(std::nanf("")), 0.0F);
}

TEST_F(ErfSeriesTest, SumLeavingTheRealRangeGivesOne) {
  // 13.329938 is the largest argument whose sum stays within the 32-bit range.
  const float last_summed = 13.3299379F;
  EXPECT_EQ(erf_series(last_summed), 0.99999994F);
  for (const float x : {std::nextafter(last_summed, 20.0F), 13.5F, 15.999999F, 16.0F, 16.000002F,
                        18.36F, 100.0F, 1e19F}) {
    SCOPED_TRACE(x);
    float value = 0.0F;
    EXPECT_EQ(fault_raised_by([&] { value = erf_series(x); }), "none");
    EXPECT_EQ(value, 1.0F);
  }
}

TEST_F(ErfSeriesTest, HalfSquareBeyondTheRealRangeIsAnOverflow) {
  // x^2 / 2 is stored before the sum starts; above about 2.6e19 that store overflows.
  EXPECT_EQ(fault_raised_by([] { erf_series(3e19F); }), "overflow");
  EXPECT_EQ(fault_raised_by([] { erf_series(3e38F); }), "overflow");
}

class NormalIntegralTest : public ::testing::Test {};

TEST_F(NormalIntegralTest, ValuesOnEachPolynomial) {
  struct Case {
    float z;
    double phi;
    double tolerance;
  };
  const Case cases[] = {
      {0.0F, 0.5, 0.0},       {1.96F, 0.9750, 5e-5},  {-1.96F, 0.0250, 5e-5},
      {1.645F, 0.9500, 5e-5}, {0.5F, 0.69146, 5e-5},  {-1.0F, 0.15866, 5e-5},
      {2.0F, 0.97725, 5e-5},  {4.0F, 0.999968, 5e-6}, {-5.0F, 2.87e-7, 5e-8},
      {6.0F, 1.0, 0.0},       {-6.0F, 0.0, 0.0},      {1e30F, 1.0, 0.0},
      {-1e30F, 0.0, 0.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.z);
    EXPECT_NEAR(normal_integral(c.z), c.phi, c.tolerance);
  }
}

TEST_F(NormalIntegralTest, BranchesMeetAtTheirBoundaries) {
  // |z|/2 = 1 and 3 divide the two polynomials and the constant; on either side of each the
  // value must agree with the standard normal integral.
  for (const float boundary : {2.0F, 6.0F}) {
    for (const float z : {std::nextafter(boundary, 0.0F), boundary}) {
      for (const float signed_z : {z, -z}) {
        SCOPED_TRACE(signed_z);
        const double exact = 0.5 * std::erfc(-static_cast<double>(signed_z) / std::sqrt(2.0));
        EXPECT_NEAR(normal_integral(signed_z), exact, 2e-7);
      }
    }
  }
}

TEST_F(NormalIntegralTest, AgreesWithTheErrorFunctionAcrossItsRange) {
  for (int i = -700; i <= 700; ++i) {
    const float z = static_cast<float>(i) / 100.0F;
    SCOPED_TRACE(z);
    const double exact = 0.5 * std::erfc(-static_cast<double>(z) / std::sqrt(2.0));
    EXPECT_NEAR(normal_integral(z), exact, 2e-7);
  }
}

} // namespace
} // namespace stats
