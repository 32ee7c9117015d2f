// The chi-square tail's logarithmic sum reads the running logarithm of the product of the
// indices from a table built once. Checked here against the sum written out term by term,
// with a logarithm per index: the results must be the same 32-bit values, bit for bit, inside
// the table, at its end and past it.
#include "stats/chi_square/chi_square_upper_tail.hpp"
#include "stats/normal.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

namespace stats {
namespace {

// The logarithmic sum as one loop, every term from its own logarithm; inputs in its range only
// (x > 0, and df above 50 or x of 358 or more).
float term_by_term_tail(float x, std::int32_t df) {
  const double a = static_cast<double>(x) * 0.5;
  const bool even = df % 2 == 0;
  double s = 0.0;
  if (even && x < 358.0F) {
    s = static_cast<float>(std::exp(-a));
  } else if (!even) {
    s = 2.0 * static_cast<double>(normal_integral(static_cast<float>(-std::sqrt(x))));
  }
  const float u = static_cast<float>(static_cast<double>(df - 1) * 0.5);
  double z = even ? 1.0 : 0.5;
  double e = even ? 0.0 : 0.572364942925;
  const double c = std::log(a);
  while (z <= static_cast<double>(u)) {
    e = std::log(z) + e;
    const double log_term = c * z - a - e;
    if (log_term > -180.0) {
      s = std::exp(log_term) + s;
    }
    z = z + 1.0;
  }
  return static_cast<float>(s);
}

TEST(LogarithmicSum, SameBitsAsTheTermByTermSum) {
  // Counts around the peak of each sum and far from it; degrees of freedom inside the table
  // (up to 8192 for even, 8191 for odd), at its end and past it.
  const std::int32_t dfs[] = {51,   52,   53,   101,  400,  1001, 2000, 4095,
                              6000, 8190, 8191, 8192, 8193, 8194, 8195, 12001};
  const float xs[] = {0.01F,   1.0F,    37.5F,   99.99F,  358.0F,   359.5F,  1000.0F,
                      3999.9F, 6001.0F, 8191.5F, 8200.0F, 12000.0F, 50000.0F};
  for (const std::int32_t df : dfs) {
    for (const float x : xs) {
      EXPECT_EQ(std::bit_cast<std::uint32_t>(chi_square_upper_tail(x, df)),
                std::bit_cast<std::uint32_t>(term_by_term_tail(x, df)))
          << "x = " << x << ", df = " << df;
    }
  }
  // Large x with few degrees of freedom takes the logarithmic sum as well.
  for (const std::int32_t df : {3, 4, 5, 50}) {
    EXPECT_EQ(std::bit_cast<std::uint32_t>(chi_square_upper_tail(400.0F, df)),
              std::bit_cast<std::uint32_t>(term_by_term_tail(400.0F, df)));
  }
}

// Counts and expectations as a cohort's strata have them, where the sum stops once the terms past
// the peak can no longer change it.
TEST(LogarithmicSum, SameBitsWhereTheTermsPastThePeakAreLeftOut) {
  for (std::int32_t n = 26; n <= 3000; n += 37) {
    for (float mu = 0.01F; mu < 2100.0F; mu *= 1.7F) {
      const float x = mu * 2.0F;
      for (const std::int32_t df : {2 * n, 2 * n + 1}) {
        EXPECT_EQ(std::bit_cast<std::uint32_t>(chi_square_upper_tail(x, df)),
                  std::bit_cast<std::uint32_t>(term_by_term_tail(x, df)))
            << "x = " << x << ", df = " << df;
      }
    }
  }
}

} // namespace
} // namespace stats
