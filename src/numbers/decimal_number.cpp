/*
 * Parses a whole field as a double. It trims blanks and tabs, drops one leading plus, and hands
 * the rest to std::from_chars, which does not take a plus itself.
 */
#include "numbers/decimal_number.hpp"

#include <charconv>
#include <system_error>

namespace numbers {
namespace {

std::string_view trim_blanks(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) {
    return {};
  }
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

} // namespace

std::optional<double> parse_number(std::string_view text) {
  text = trim_blanks(text);
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    // "+-3" is refused here, since from_chars would otherwise accept the minus.
    if (!text.empty() && text.front() == '-') {
      return std::nullopt;
    }
  }
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Empty text, a range error or unread trailing characters give nothing: "1.5x" stops at the x.
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

} // namespace numbers
