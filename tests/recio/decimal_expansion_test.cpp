// The 17-digit expansion by exact integer arithmetic against std::to_chars's correctly rounded
// digits: a sweep over all bit patterns in steps, the ties at the 17th digit, and the edges
// of the integer range. (make bench-exhaustive compares every pattern.)
#include "recio/output/real_field.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace recio {
namespace {

std::string shown(const DecimalExpansion &expansion) {
  return std::string(expansion.digits.begin(), expansion.digits.end()) + " e" +
         std::to_string(expansion.exponent) + (expansion.negative ? " -" : " +") +
         (expansion.zero ? " zero" : "");
}

void expect_same_expansion(float value) {
  EXPECT_EQ(shown(expand_to_17_digits(value)), shown(expand_to_17_digits_by_to_chars(value)))
      << "value " << static_cast<double>(value) << " (0x" << std::hex
      << std::bit_cast<std::uint32_t>(value) << ")";
}

TEST(DecimalExpansion, SameDigitsAsToCharsAcrossTheBitPatterns) {
  for (std::uint64_t pattern = 0; pattern < (std::uint64_t{1} << 32); pattern += 65521) {
    const float value = std::bit_cast<float>(static_cast<std::uint32_t>(pattern));
    if (std::isfinite(value)) {
      expect_same_expansion(value);
    }
  }
}

TEST(DecimalExpansion, TiesAtTheSeventeenthDigitGoToTheEvenNeighbour) {
  // m 2^-17 in [1, 10) has 18 significant digits, the last a 5: an exact tie.
  for (std::uint32_t m = 131072; m < 1310720; m += 7) {
    expect_same_expansion(std::ldexp(static_cast<float>(m), -17));
  }
  expect_same_expansion(1.00000762939453125F); // 1 + 2^-17
  expect_same_expansion(9.99999237060546875F);
}

TEST(DecimalExpansion, EdgesOfTheIntegerRange) {
  const float edges[] = {1e-28F,
                         1.0000001e-28F,
                         9.999999e-29F,
                         1e17F,
                         9.999999e16F,
                         1.0000001e17F,
                         std::numeric_limits<float>::max(),
                         std::numeric_limits<float>::min(),
                         std::numeric_limits<float>::denorm_min(),
                         0.1F,
                         1.0F,
                         10.0F,
                         99999.99F,
                         0.99999994F,
                         1e16F,
                         1e-5F};
  for (const float edge : edges) {
    expect_same_expansion(edge);
    expect_same_expansion(-edge);
    expect_same_expansion(std::nextafter(edge, 0.0F));
    expect_same_expansion(std::nextafter(edge, std::numeric_limits<float>::infinity()));
  }
  expect_same_expansion(0.0F);
  expect_same_expansion(-0.0F);
}

} // namespace
} // namespace recio
