// Character classes of the record I/O layer's texts: layouts, numbers, names and answers.
//
// Owns the tests by which a character is a blank, a digit, a sign, or a letter in either case.
// Anyone in recio may call them; they use no locale.
#pragma once

#include <algorithm>
#include <string_view>

namespace recio {

// Blanks and tabs: what layouts and free-format input pass over.
constexpr bool is_blank(char c) { return c == ' ' || c == '\t'; }
constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_sign(char c) { return c == '+' || c == '-'; }
constexpr char to_upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

constexpr bool equal_ignoring_case(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return to_upper(x) == to_upper(y); });
}

} // namespace recio
