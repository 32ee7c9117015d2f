#include "cli/tables/text_number.hpp"

#include <array>
#include <charconv>

namespace cli {

std::string with_decimal_point(std::string_view text) {
  std::string with_point(text);
  const auto comma = text.find(',');
  if (comma != std::string_view::npos && text.find(',', comma + 1) == std::string_view::npos) {
    with_point[comma] = '.';
  }
  return with_point;
}

bool has_decimal_comma(std::string_view text) {
  return text.find(',') != std::string_view::npos &&
         parse_number(with_decimal_point(text)).has_value();
}

void append_number(std::string &out, double value, int digits) {
  std::array<char, 64> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                    std::chars_format::general, digits);
  out.append(buffer.data(), result.ptr);
}

std::string shortest_number(double value) {
  std::array<char, 64> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  return std::string(buffer.data(), result.ptr);
}

void append_number(std::string &out, double value, NumberStyle style) {
  if (!style.fixed) {
    append_number(out, value, style.places);
    return;
  }
  // Room for the 309 digits of the largest double before the point, and the places after it.
  std::array<char, 340> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                    std::chars_format::fixed, style.places);
  std::string_view text(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
  // -0.0004 at 3 places is 0.000: a sign on a zero would say nothing but look like a finding.
  if (text.starts_with('-') && text.find_first_not_of("-0.") == std::string_view::npos) {
    text.remove_prefix(1);
  }
  out.append(text);
}

} // namespace cli
