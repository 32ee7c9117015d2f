#include "recio/output/real_field.hpp"

#include "recio/output/binary_value.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace recio {
namespace {

// Far beyond any field a layout can describe; keeps the digit arithmetic in range.
constexpr std::int64_t max_decimals = std::int64_t{1} << 40;

} // namespace

RealText::RealText(float value, std::int64_t decimals) {
  if (!std::isfinite(value)) {
    finite_ = false;
  } else if (!edit_from_binary_value(value, decimals)) {
    *this = RealText(value, expand_to_17_digits(value), decimals);
  }
}

// A field whose digits all lie among the seven a 32-bit value shows (|x| < 10^(7-d), d <= 7)
// shows the integer K that its 17-digit expansion, times 10^d, gives when rounded half up:
// K's digits, d of them after the point. The exact binary value gives K directly:
// |x| = m x 2^q with m below 2^24, so |x| x 10^d = m 5^d x 2^(q+d), split into whole part and
// fraction by a shift. The 17-digit rounding moves |x| x 10^d by at most
// 0.5 x 10^(n-17) <= 0.5e-10, which could change the rounding only for a fraction that close
// to one half, or exactly one half: such an exact half has at most eight significant digits,
// which the 17 keep unchanged, so it rounds up either way; the others are left to the
// expansion. Near a whole number the two roundings agree. False when the value is left to
// the expansion.
bool RealText::edit_from_binary_value(float value, std::int64_t decimals) {
  static constexpr std::array<double, max_shown_digits + 1> limits{1e7, 1e6, 1e5, 1e4,
                                                                   1e3, 1e2, 1e1, 1};
  static constexpr std::array<std::uint64_t, max_shown_digits + 1> powers_of_five{
      1, 5, 25, 125, 625, 3125, 15625, 78125};
  const double magnitude = std::fabs(static_cast<double>(value));
  if (decimals < 0 || decimals > max_shown_digits ||
      !(magnitude < limits[static_cast<std::size_t>(decimals)])) {
    return false;
  }
  const BinaryValue binary = binary_value(value);
  const std::uint64_t scaled =
      std::uint64_t{binary.significand} * powers_of_five[static_cast<std::size_t>(decimals)];
  const std::int64_t shift = binary.exponent + decimals;
  std::uint64_t kept = 0;
  if (shift >= 0) {
    kept = scaled << shift; // a whole number below 10^7
  } else if (shift > -64) {
    const auto cut = static_cast<unsigned>(-shift);
    const std::uint64_t half = std::uint64_t{1} << (cut - 1);
    const std::uint64_t rest = scaled & ((half << 1) - 1);
    const std::uint64_t from_half = rest > half ? rest - half : half - rest;
    if (from_half != 0 && from_half <= (half >> 32)) {
      return false; // within 2^-33 of one half, not at it
    }
    kept = (scaled >> cut) + (rest >= half ? 1 : 0);
  } // else: below 2^-23, far from one half
  set_kept_integer(kept, value < 0.0f, decimals);
  return true;
}

// The text of K with d decimals: K's digits, d of them after the point (zeros after the point
// where K has fewer), a minus sign only when K is not zero.
void RealText::set_kept_integer(std::uint64_t kept, bool negative, std::int64_t decimals) {
  static constexpr std::array<std::uint32_t, max_shown_digits + 1> powers_of_ten{
      1, 10, 100, 1'000, 10'000, 100'000, 1'000'000, 10'000'000};
  // At most 10^7: 32 bits do.
  auto number = static_cast<std::uint32_t>(std::min<std::uint64_t>(kept, powers_of_ten.back()));
  std::size_t count = 0;
  while (count < powers_of_ten.size() && number >= powers_of_ten[count]) {
    ++count;
  }
  for (std::size_t index = count; index > 0; --index, number /= 10) {
    kept_[index - 1] = static_cast<char>('0' + number % 10);
  }
  kept_count_ = static_cast<std::int64_t>(count);
  digit_count_ = kept_count_;
  integer_digits_ = kept_count_ - decimals;
  negative_ = negative && kept_count_ > 0;
}

RealText::RealText(float value, const DecimalExpansion &expansion, std::int64_t decimals) {
  decimals = std::clamp<std::int64_t>(decimals, 0, max_decimals);
  if (!std::isfinite(value)) {
    finite_ = false;
    return;
  }
  negative_ = expansion.negative;
  integer_digits_ = expansion.zero ? 0 : expansion.exponent;
  digit_count_ = integer_digits_ + decimals;
  if (!expansion.zero && expansion.exponent < -decimals) {
    // Entirely beyond the last decimal shown: only zeros, and no sign.
    integer_digits_ = -decimals;
    digit_count_ = 0;
    negative_ = false;
    return;
  }
  cut_and_round(expansion.digits);
  if (only_zeros_kept()) {
    negative_ = false;
  }
}

void RealText::cut_and_round(const std::array<char, expansion_digits> &digits) {
  const std::int64_t keep = std::clamp<std::int64_t>(digit_count_, 0, max_shown_digits);
  const auto kept = static_cast<std::size_t>(keep);
  std::copy_n(digits.begin(), kept, kept_.begin());
  kept_count_ = keep;
  if (digits[kept] < '5') {
    return;
  }
  if (keep == 0) {
    kept_[0] = '1';
    kept_count_ = 1;
    ++integer_digits_;
    ++digit_count_;
    return;
  }
  round_up_kept_digits();
}

void RealText::round_up_kept_digits() {
  for (auto index = static_cast<std::size_t>(kept_count_); index > 0; --index) {
    char &digit = kept_[index - 1];
    if (digit != '9') {
      ++digit;
      return;
    }
    digit = '0';
  }
  // A carry through all nines: a new leading 1 before the zeros.
  std::copy_backward(kept_.begin(), kept_.begin() + kept_count_, kept_.begin() + kept_count_ + 1);
  kept_[0] = '1';
  ++kept_count_;
  ++integer_digits_;
  ++digit_count_;
}

bool RealText::only_zeros_kept() const {
  return std::all_of(kept_.begin(), kept_.begin() + kept_count_, [](char c) { return c == '0'; });
}

} // namespace recio
