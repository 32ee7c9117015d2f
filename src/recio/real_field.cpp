/*
 * Builds the characters an Fw.d field shows for a float from its 17-digit decimal expansion. The
 * constructor places the point by the exponent, keeps at most seven digits, rounds half up on the
 * first digit dropped, and drops the sign when only zeros remain. length counts exactly what write
 * emits, so a caller can test the fit first.
 */
#include "recio/real_field.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace recio {
namespace {

// Far beyond any field a layout can describe; keeps the digit arithmetic in range.
constexpr std::int64_t max_decimals = std::int64_t{1} << 40;

} // namespace

RealText::RealText(float value, std::int64_t decimals)
    : RealText(value, std::isfinite(value) ? expand_to_17_digits(value) : DecimalExpansion{},
               decimals) {}

RealText::RealText(float value, const DecimalExpansion &expansion, std::int64_t decimals) {
  decimals = std::clamp<std::int64_t>(decimals, 0, max_decimals);
  if (!std::isfinite(value)) {
    finite_ = false;
    return;
  }
  negative_ = expansion.negative;
  // Example: digits 12345 with exponent 2 and d=2 give 2 integer digits and 4 digits in all, kept
  // as 1234 and then rounded up to 1235, which shows as 12.35.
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
  // Example: 0.006 with d=2 keeps no digit, but the dropped 6 rounds up to a kept 1 one place
  // further left, which shows as .01.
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
  // Example: a kept 999 carries to 000 and then becomes 1000 with one more integer digit, so 9.995
  // with d=2 shows as 10.00.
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

char RealText::kept_digit(std::int64_t index) const {
  return index >= 0 && index < kept_count_ ? kept_[static_cast<std::size_t>(index)] : '0';
}

std::int64_t RealText::length() const {
  if (!finite_) {
    // Larger than any width, so write_edited fills the field with asterisks.
    return std::numeric_limits<std::int64_t>::max();
  }
  const std::int64_t sign = negative_ ? 1 : 0;
  const std::int64_t zero = zero_before_point() ? 1 : 0;
  // Example: -12.35 is 1 sign, 2 leading digits, 1 point and 2 decimals, which makes 6.
  return sign + leading_digits() + zero + 1 + zeros_after_point() +
         (digit_count_ - leading_digits());
}

} // namespace recio
