/*
 * Splits free-format input into the text of one value per call. collect_value peeks each byte from
 * the LineSource and takes every byte but a line end before classifying it, so the separator goes
 * with its value. Blanks, commas, slashes and line ends end a value, '*' turns the digits so far
 * into a repeat count, and other bytes are appended. FreeFormatState carries the last separator,
 * remaining repeats and line_consumed between calls, while ValueText is cleared at each call.
 */
#include "recio/input/free_format_values.hpp"

#include "recio/characters.hpp"
#include "recio/run/runtime_error.hpp"

#include <algorithm>

namespace recio {
namespace {

constexpr int no_fault = 0;

bool starts_a_string_or_pair(char c) { return c == '\'' || c == '"' || c == '('; }

int add_to_value(ValueText &value, char c) {
  // A quote or an opening parenthesis can only begin a string or a pair, never a number.
  if (value.length == 0 && starts_a_string_or_pair(c)) {
    return error_number::text_where_real_expected;
  }
  if (value.length == value.chars.size()) {
    return error_number::not_a_number; // no number is that long
  }
  value.chars[value.length++] = c;
  return no_fault;
}

// The repeat count r of "r*": an unsigned decimal integer from 1 to the largest 32-bit one.
// Returns the fault of any other count.
int repeat_count(const ValueText &value, std::int32_t &count) {
  if (value.after_repeat_count) {
    return error_number::repeat_count_twice;
  }
  const std::string_view digits = value.text();
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), is_digit)) {
    return error_number::repeat_count_not_integer;
  }
  constexpr std::int64_t largest = INT32_MAX;
  std::int64_t total = 0;
  for (const char c : digits) {
    // Clamping at largest + 1 keeps long counts from overflowing: "99999999999*" stops at
    // 2147483648 and is reported too large.
    total = std::min(largest + 1, total * 10 + (c - '0'));
  }
  if (total == 0) {
    return error_number::repeat_count_zero;
  }
  if (total > largest) {
    return error_number::repeat_count_too_large;
  }
  count = static_cast<std::int32_t>(total);
  return no_fault;
}

int start_repeat(FreeFormatState &state, ValueText &value) {
  std::int32_t count = 0;
  if (const int fault = repeat_count(value, count); fault != no_fault) {
    return fault;
  }
  // The value that follows is the first of the r: "3*5" leaves 2 repeats.
  state.repeat_remaining = count - 1;
  value.length = 0;
  // Makes awaiting() false, so a separator right after "r*" ends an empty, null repeated value.
  value.after_repeat_count = true;
  return no_fault;
}

CollectedValue malformed(int fault) { return {Collected::malformed, fault}; }

} // namespace

CollectedValue collect_value(LineSource &source, FreeFormatState &state, ValueText &value) {
  value.length = 0;
  value.after_repeat_count = false;
  state.line_consumed = false;
  for (;;) {
    const int c = source.peek();
    if (c == end_of_input_mark) {
      return {Collected::end_of_input};
    }
    if (c == line_end_mark) {
      if (!source.finish_line()) {
        return {Collected::end_of_input};
      }
      if (value.awaiting() && state.lines == ValueLines::span_lines) {
        continue;
      }
      state.line_consumed = true; // after a value and after a bare repeat count alike
      state.last_separator = Separator::blank;
      return {value.awaiting() ? Collected::line_ended : Collected::value};
    }
    source.take();
    switch (c) {
    case ' ':
    case '\t':
      if (value.awaiting()) {
        continue;
      }
      state.last_separator = Separator::blank;
      return {Collected::value};
    case ',':
      // In "1 ,2" the comma is passed; in "1,,2" the second comma ends a null value.
      if (value.awaiting() && state.last_separator == Separator::blank) {
        state.last_separator = Separator::comma; // the comma belongs to the blanks before it
        continue;
      }
      state.last_separator = Separator::comma;
      return {Collected::value};
    case '/':
      state.last_separator = Separator::slash;
      return {Collected::value};
    case '*':
      if (const int fault = start_repeat(state, value); fault != no_fault) {
        return malformed(fault);
      }
      continue;
    default:
      if (const int fault = add_to_value(value, static_cast<char>(c)); fault != no_fault) {
        return malformed(fault);
      }
      continue;
    }
  }
}

} // namespace recio
