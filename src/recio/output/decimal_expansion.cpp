// The 17-digit expansion of a 32-bit real, by exact integer arithmetic.
//
// A 32-bit real is m 2^e exactly (m below 2^24). Its 17 significant digits are those of
// V = m 2^e 10^p for the p that brings V into [10^16, 10^17), rounded to the nearest integer
// (a tie to the even one). For p from 0 to 44, m 5^p fits in 128 bits and V is that product
// shifted by e + p bits: its integer part, and the bits shifted out for the rounding. That
// covers every value from about 1e-28 to 1e17; beyond, std::to_chars expands the value, which
// gives the same correctly rounded digits more slowly.
#include "recio/output/binary_value.hpp"
#include "recio/output/real_field.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>

namespace recio {
namespace {

__extension__ using uint128 = unsigned __int128;

constexpr int largest_scale = 44; // m 5^44 < 2^24 5^44 < 2^127
constexpr int digits_scale = static_cast<int>(expansion_digits) - 1;
constexpr std::uint64_t lowest_digits = 10'000'000'000'000'000;  // 10^16
constexpr std::uint64_t beyond_digits = 100'000'000'000'000'000; // 10^17

constexpr std::array<uint128, largest_scale + 1> powers_of_five = [] {
  std::array<uint128, largest_scale + 1> powers{};
  uint128 power = 1;
  for (auto &entry : powers) {
    entry = power;
    power *= 5;
  }
  return powers;
}();

enum class Placement { below, inside, above };

// V = value 10^scale, with its integer part and the rounding of what follows.
struct ScaledValue {
  Placement placement = Placement::below; // V against [10^16, 10^17)
  std::uint64_t rounded = 0;              // V rounded to nearest, a tie to even
};

ScaledValue scale_value(BinaryValue value, int scale) {
  const uint128 product =
      static_cast<uint128>(value.significand) * powers_of_five[static_cast<std::size_t>(scale)];
  const int shift = value.exponent + scale;
  ScaledValue scaled;
  if (shift >= 0) {
    // V is the integer product 2^shift.
    if (shift > 60 || (product >> 64) != 0 ||
        (static_cast<std::uint64_t>(product) >> (63 - shift)) != 0) {
      scaled.placement = Placement::above; // V >= 2^63 > 10^17
      return scaled;
    }
    const std::uint64_t whole = static_cast<std::uint64_t>(product) << shift;
    scaled.rounded = whole;
    scaled.placement = whole < lowest_digits   ? Placement::below
                       : whole < beyond_digits ? Placement::inside
                                               : Placement::above;
    return scaled;
  }
  const int dropped = -shift;
  if (dropped >= 128) {
    return scaled; // V < 1
  }
  const uint128 whole = product >> dropped;
  if (whole >= beyond_digits) {
    scaled.placement = Placement::above;
    return scaled;
  }
  if (whole < lowest_digits) {
    return scaled;
  }
  const uint128 remainder = product - (whole << dropped);
  const uint128 half = static_cast<uint128>(1) << (dropped - 1);
  const bool round_up = remainder > half || (remainder == half && (whole & 1U) != 0);
  scaled.placement = Placement::inside;
  scaled.rounded = static_cast<std::uint64_t>(whole) + (round_up ? 1U : 0U);
  return scaled;
}

// "00" to "99".
constexpr std::array<char, 200> digit_pairs = [] {
  std::array<char, 200> pairs{};
  for (std::size_t n = 0; n < 100; ++n) {
    pairs[2 * n] = static_cast<char>('0' + n / 10);
    pairs[2 * n + 1] = static_cast<char>('0' + n % 10);
  }
  return pairs;
}();

// The last `count` digits of n, two at a time from the right, into out[first, first + count).
void write_digit_run(std::uint64_t n, std::array<char, expansion_digits> &out, std::size_t first,
                     std::size_t count) {
  std::size_t end = first + count;
  while (end >= first + 2) {
    const std::size_t pair = 2 * static_cast<std::size_t>(n % 100);
    n /= 100;
    out[end - 2] = digit_pairs[pair];
    out[end - 1] = digit_pairs[pair + 1];
    end -= 2;
  }
  if (end > first) {
    out[first] = static_cast<char>('0' + n % 10);
  }
}

// The 17 digits of n (10^16 <= n < 10^17), as two independent runs of 8 and 9 digits.
void write_digits(std::uint64_t n, std::array<char, expansion_digits> &out) {
  constexpr std::uint64_t ten_to_9 = 1'000'000'000;
  write_digit_run(n / ten_to_9, out, 0, 8);
  write_digit_run(n % ten_to_9, out, 8, 9);
}

// The decimal exponent of the leading digit, within one: from the binary exponent of the
// leading bit, times log10 2 (0.30103 is a little above it, hence the floor below).
int estimated_decimal_exponent(BinaryValue value) {
  const int leading_bit = value.exponent + static_cast<int>(std::bit_width(value.significand)) - 1;
  return static_cast<int>(std::floor(leading_bit * 0.30103));
}

std::optional<DecimalExpansion> expand_exactly(float value) {
  const BinaryValue binary = binary_value(value);
  int decimal_exponent = estimated_decimal_exponent(binary);
  for (int attempt = 0; attempt < 3; ++attempt) {
    const int scale = digits_scale - decimal_exponent;
    if (scale < 0 || scale > largest_scale) {
      return std::nullopt;
    }
    const ScaledValue scaled = scale_value(binary, scale);
    if (scaled.placement == Placement::below) {
      --decimal_exponent;
      continue;
    }
    if (scaled.placement == Placement::above) {
      ++decimal_exponent;
      continue;
    }
    std::uint64_t digits = scaled.rounded;
    if (digits == beyond_digits) { // rounded up to the next power of ten
      digits = lowest_digits;
      ++decimal_exponent;
    }
    DecimalExpansion expansion;
    expansion.zero = false;
    expansion.negative = std::signbit(value);
    expansion.exponent = decimal_exponent + 1;
    write_digits(digits, expansion.digits);
    return expansion;
  }
  return std::nullopt;
}

} // namespace

// The exact 64-bit widening of the value, converted once, correctly rounded, to 17 significant
// digits. The shortest-round-trip algorithms are no use here: the digits must be the exact
// binary value's, rounded at the 17th. std::to_chars with a precision gives exactly those, in
// the form d.dddddddddddddddde+xx, without a format string or a locale.
DecimalExpansion expand_to_17_digits_by_to_chars(float value) {
  DecimalExpansion expansion;
  expansion.digits.fill('0');
  const double wide = value;
  if (wide == 0.0) {
    return expansion; // a negative zero edits as zero
  }
  expansion.zero = false;
  expansion.negative = wide < 0.0;
  std::array<char, 32> text{};
  const auto [end, error] = std::to_chars(text.data(), text.data() + text.size(), std::fabs(wide),
                                          std::chars_format::scientific, expansion_digits - 1);
  if (error != std::errc{}) {
    return expansion;
  }
  expansion.digits[0] = text[0];
  std::copy_n(text.begin() + 2, expansion_digits - 1, expansion.digits.begin() + 1);
  // The exponent follows "d." and 16 digits and 'e': a sign, then two or three digits.
  const char *exponent_text = text.data() + expansion_digits + 2;
  const bool negative_exponent = *exponent_text == '-';
  std::int64_t exponent = 0;
  for (const char *digit = exponent_text + 1; digit < end; ++digit) {
    exponent = exponent * 10 + (*digit - '0');
  }
  expansion.exponent = (negative_exponent ? -exponent : exponent) + 1;
  return expansion;
}

DecimalExpansion expand_to_17_digits(float value) {
  if (value == 0.0F || !std::isfinite(value)) {
    return expand_to_17_digits_by_to_chars(value);
  }
  const std::optional<DecimalExpansion> expansion = expand_exactly(value);
  return expansion ? *expansion : expand_to_17_digits_by_to_chars(value);
}

} // namespace recio
