#include "recio/real_field.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace recio {
namespace {

// Far beyond any field a layout can describe; keeps the digit arithmetic in range.
constexpr std::int64_t max_decimals = std::int64_t{1} << 40;

} // namespace

// The exact 64-bit widening of the value, converted once, correctly rounded, to 17 significant
// digits. The shortest-round-trip algorithms are no use here: the digits must be the exact
// binary value's, rounded at the 17th. std::to_chars with a precision gives exactly those, in
// the form d.dddddddddddddddde+xx, without a format string or a locale.

DecimalExpansion expand_to_17_digits(float value) {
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

std::string_view RealText::kept_digits(std::int64_t first, std::int64_t last) const {
  const std::int64_t from = std::clamp<std::int64_t>(first, 0, kept_count_);
  const std::int64_t to = std::clamp<std::int64_t>(last, from, kept_count_);
  return {kept_.data() + from, static_cast<std::size_t>(to - from)};
}

std::int64_t RealText::length() const {
  if (!finite_) {
    return std::numeric_limits<std::int64_t>::max();
  }
  const std::int64_t sign = negative_ ? 1 : 0;
  const std::int64_t zero = zero_before_point() ? 1 : 0;
  return sign + leading_digits() + zero + 1 + zeros_after_point() +
         (digit_count_ - leading_digits());
}

} // namespace recio
