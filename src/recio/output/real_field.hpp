// F editing: the text that a field Fw.d shows for a 32-bit real.
//
// The value is widened to 64 bits and expanded to 17 significant decimal digits; that string
// is then cut to the digits the field shows, at most 7 (all a 32-bit real carries), with
// rounding half up in magnitude. Values below one show no zero before the point, except a
// value below one edited with no decimals ("0."). No plus sign is ever written. Fields whose
// digits all lie among the seven shown take the same digits straight from the binary value,
// without the decimal expansion.
//
// Owns RealText; called by write_edited and the tests.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

namespace recio {

// The most significant digits a 32-bit real shows.
inline constexpr std::int64_t max_shown_digits = 7;

inline constexpr std::size_t expansion_digits = 17;

// |value| = 0.DIGITS x 10^exponent, DIGITS rounded to 17 significant digits.
struct DecimalExpansion {
  std::array<char, expansion_digits> digits{};
  std::int64_t exponent = 0;
  bool negative = false;
  bool zero = true;

  bool operator==(const DecimalExpansion &) const = default;
};

// The 17-digit expansion of a finite value (the first step of every F editing).
DecimalExpansion expand_to_17_digits(float value);
// The same expansion by std::to_chars: the way for values beyond the exact integer one's range,
// and a check of it.
DecimalExpansion expand_to_17_digits_by_to_chars(float value);

class RealText {
public:
  RealText(float value, std::int64_t decimals);
  // The text from a given expansion of the value: lets a check compare another way of
  // expanding with expand_to_17_digits on the very same editing.
  RealText(float value, const DecimalExpansion &expansion, std::int64_t decimals);

  // Characters of the text; larger than any field for a value that is not finite.
  std::int64_t length() const;

  // Hands the text to out in runs: out.write_text(std::string_view) and
  // out.write_repeated(char, std::int64_t count).
  template <typename Out> void write_to(Out &out) const;
  // Hands the characters of the text, in order, to put(char).
  template <typename Put> void write(Put put) const;

private:
  bool edit_from_binary_value(float value, std::int64_t decimals);
  void set_kept_integer(std::uint64_t kept, bool negative, std::int64_t decimals);
  void cut_and_round(const std::array<char, expansion_digits> &digits);
  void round_up_kept_digits();
  bool only_zeros_kept() const;
  // The kept digits from index first up to (not including) last; fewer where they run out.
  std::string_view kept_digits(std::int64_t first, std::int64_t last) const;
  bool zero_before_point() const { return integer_digits_ == 0 && digit_count_ == 0; }
  std::int64_t leading_digits() const { return integer_digits_ > 0 ? integer_digits_ : 0; }
  std::int64_t zeros_after_point() const { return integer_digits_ < 0 ? -integer_digits_ : 0; }

  bool finite_ = true;
  bool negative_ = false;
  std::int64_t integer_digits_ = 0; // digits before the point; negative: zeros after it
  std::int64_t digit_count_ = 0;    // digits of the kept string written in all
  std::array<char, max_shown_digits + 1> kept_{}; // one more for a carry out of all nines
  std::int64_t kept_count_ = 0;
};

inline std::int64_t RealText::length() const {
  if (!finite_) {
    return std::numeric_limits<std::int64_t>::max();
  }
  const std::int64_t sign = negative_ ? 1 : 0;
  const std::int64_t zero = zero_before_point() ? 1 : 0;
  return sign + leading_digits() + zero + 1 + zeros_after_point() +
         (digit_count_ - leading_digits());
}

inline std::string_view RealText::kept_digits(std::int64_t first, std::int64_t last) const {
  const std::int64_t from = std::clamp<std::int64_t>(first, 0, kept_count_);
  const std::int64_t to = std::clamp<std::int64_t>(last, from, kept_count_);
  return {kept_.data() + from, static_cast<std::size_t>(to - from)};
}

template <typename Out> void RealText::write_to(Out &out) const {
  if (!finite_) {
    return;
  }
  if (negative_) {
    out.write_text("-");
  }
  // Where the kept string runs out, zeros stand for its digits.
  const std::int64_t leading = leading_digits();
  const std::int64_t leading_kept = std::min(leading, kept_count_);
  out.write_text(kept_digits(0, leading_kept));
  out.write_repeated('0', leading - leading_kept);
  out.write_text(zero_before_point() ? "0." : ".");
  out.write_repeated('0', zeros_after_point());
  const std::int64_t decimals_kept = std::max(std::min(digit_count_, kept_count_), leading);
  out.write_text(kept_digits(leading, decimals_kept));
  out.write_repeated('0', digit_count_ - decimals_kept);
}

template <typename Put> void RealText::write(Put put) const {
  struct OneByOne {
    Put &put;
    void write_text(std::string_view text) {
      for (const char c : text) {
        put(c);
      }
    }
    void write_repeated(char c, std::int64_t count) {
      for (std::int64_t index = 0; index < count; ++index) {
        put(c);
      }
    }
  } one_by_one{put};
  write_to(one_by_one);
}

} // namespace recio
