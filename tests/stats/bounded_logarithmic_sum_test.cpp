// The bounded logarithmic sum: its enclosure must hold the term-by-term sum, and the 32-bit
// value it returns must be the term-by-term sum's, bit for bit, including where the enclosure
// leaves the value open and the term-by-term sum decides.
#include "stats/chi_square/bounded_logarithmic_sum.hpp"
#include "stats/chi_square/logarithmic_sum.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>

namespace stats {
namespace {

struct SumCase {
  double a;
  float u;
  bool df_is_even;
  double s;
};

// Deterministic cases over the table's range: a count's worth of indices (u) and a mean (a)
// from 0.005 to 3000, near each other and far apart, both parities, s as the tail starts it.
template <typename Visit> void for_each_case(Visit visit) {
  std::uint64_t state = 0x2026'1212'0009'0002ULL;
  const auto next = [&state] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return state >> 11;
  };
  for (int i = 0; i < 60000; ++i) {
    const double a = std::exp(-5.3 + static_cast<double>(next() % 13300) * 1e-3); // to ~3000
    const bool even = next() % 4 != 0;
    const std::uint64_t near = static_cast<std::uint64_t>(a) + next() % 200;
    const std::uint64_t n = next() % 3 == 0 ? next() % 4095 : (near > 150 ? near - 150 : near);
    const float u =
        static_cast<float>(even ? static_cast<double>(n) + 0.5 : static_cast<double>(n) + 1.0);
    const double s =
        even ? static_cast<float>(std::exp(-a)) : static_cast<double>(next() % 1000) * 1e-3;
    visit(SumCase{a, std::min(u, 4095.0F), even, s});
  }
}

TEST(BoundedLogarithmicSum, EnclosureHoldsTheTermByTermSum) {
  double largest_relative_bound = 0.0;
  for_each_case([&](const SumCase &c) {
    const std::optional<SumEnclosure> enclosure =
        enclose_logarithmic_sum(c.a, c.u, c.df_is_even, c.s);
    ASSERT_TRUE(enclosure.has_value()) << "a = " << c.a << ", u = " << c.u;
    const double exact = logarithmic_sum(c.a, c.u, c.df_is_even, c.s);
    EXPECT_LE(std::fabs(exact - enclosure->value), enclosure->bound)
        << "a = " << c.a << ", u = " << c.u << ", even = " << c.df_is_even;
    if (enclosure->value > 0.0) {
      largest_relative_bound =
          std::max(largest_relative_bound, enclosure->bound / enclosure->value);
    }
  });
  // Tight enough to settle nearly every 32-bit value (their spacing is 6e-8 of them and more).
  EXPECT_LT(largest_relative_bound, 1e-9);
}

TEST(BoundedLogarithmicSum, SameBitsAsTheTermByTermSumAlsoWhereTheEnclosureLeavesItOpen) {
  int left_open = 0;
  for_each_case([&](const SumCase &c) {
    const float expected = static_cast<float>(logarithmic_sum(c.a, c.u, c.df_is_even, c.s));
    EXPECT_EQ(std::bit_cast<std::uint32_t>(rounded_logarithmic_sum(c.a, c.u, c.df_is_even, c.s)),
              std::bit_cast<std::uint32_t>(expected))
        << "a = " << c.a << ", u = " << c.u << ", even = " << c.df_is_even;
    const SumEnclosure enclosure = *enclose_logarithmic_sum(c.a, c.u, c.df_is_even, c.s);
    if (static_cast<float>(enclosure.value - enclosure.bound) !=
        static_cast<float>(enclosure.value + enclosure.bound)) {
      ++left_open;
    }
  });
  EXPECT_GT(left_open, 0) << "no case took the term-by-term sum";
}

TEST(BoundedLogarithmicSum, OutsideItsRangeThereIsNoEnclosure) {
  EXPECT_FALSE(enclose_logarithmic_sum(2e6, 100.5F, true, 0.0).has_value());     // a > 2^20
  EXPECT_FALSE(enclose_logarithmic_sum(100.0, 4097.5F, true, 0.0).has_value());  // past the table
  EXPECT_FALSE(enclose_logarithmic_sum(100.0, 4097.0F, false, 0.0).has_value()); // past the table
  EXPECT_FALSE(enclose_logarithmic_sum(0.0, 10.5F, true, 0.0).has_value());
}

} // namespace
} // namespace stats
