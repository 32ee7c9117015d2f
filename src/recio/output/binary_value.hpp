// The exact value of a 32-bit real as an integer times a power of two.
//
// Owns binary_value; used by the F editor (real_field) and the 17-digit expansion
// (decimal_expansion), which both work from the exact binary value.
#pragma once

#include <bit>
#include <cstdint>
#include <limits>

namespace recio {

// |value| = significand x 2^exponent, exactly; the significand is below 2^24.
struct BinaryValue {
  std::uint32_t significand;
  int exponent;
};

// For a finite value. The IEEE single format: 23 stored significand bits, a biased exponent,
// 0 for denormals.
inline BinaryValue binary_value(float value) {
  static_assert(std::numeric_limits<float>::is_iec559);
  const auto bits = std::bit_cast<std::uint32_t>(value);
  const std::uint32_t biased_exponent = (bits >> 23) & 0xFFU;
  const std::uint32_t fraction = bits & 0x7F'FFFFU;
  if (biased_exponent == 0) {
    return {fraction, -149};
  }
  return {fraction | 0x80'0000U, static_cast<int>(biased_exponent) - 150};
}

} // namespace recio
