#include "recio/read_free.hpp"

#include "numbers/free_format_number.hpp"
#include "recio/characters.hpp"
#include "recio/line_source.hpp"
#include "recio/runtime_error.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

namespace recio {
namespace {

constexpr std::size_t max_value_text = 520;

[[noreturn]] void fail_at_end_of_input(const LineSource &source) {
  fail_read(error_number::end_of_file, source.unit_name());
}

// What ended the value before: blank, comma or slash.
enum class Separator { blank, comma, slash };

// The state of one free-format read.
struct FreeFormatState {
  Separator last_separator = Separator::comma;
  std::int32_t repeat_remaining = 0;
  bool line_consumed = false; // the last value was ended by a line end, already passed
  bool repeated_is_null = true;
  float repeated_value = 0.0F;
};

// The characters of the value being collected.
struct ValueText {
  std::array<char, max_value_text> chars{};
  std::size_t length = 0;
  bool after_repeat_count = false; // a repeat count has been read for this value

  std::string_view text() const { return {chars.data(), length}; }
  // Nothing collected yet: blanks and line ends are still passed over.
  bool awaiting() const { return length == 0 && !after_repeat_count; }
};

bool starts_a_string_or_pair(char c) { return c == '\'' || c == '"' || c == '('; }

void add_to_value(const LineSource &source, ValueText &value, char c) {
  if (value.length == 0 && starts_a_string_or_pair(c)) {
    fail_read(error_number::text_where_real_expected, source.unit_name());
  }
  if (value.length == value.chars.size()) {
    fail_read(error_number::not_a_number, source.unit_name()); // no number is that long
  }
  value.chars[value.length++] = c;
}

// The repeat count r of "r*": an unsigned decimal integer from 1 to the largest 32-bit one.
std::int32_t repeat_count(const LineSource &source, const ValueText &value) {
  if (value.after_repeat_count) {
    fail_read(error_number::repeat_count_twice, source.unit_name());
  }
  const std::string_view digits = value.text();
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), is_digit)) {
    fail_read(error_number::repeat_count_not_integer, source.unit_name());
  }
  constexpr std::int64_t largest = INT32_MAX;
  std::int64_t count = 0;
  for (const char c : digits) {
    count = std::min(largest + 1, count * 10 + (c - '0'));
  }
  if (count == 0) {
    fail_read(error_number::repeat_count_zero, source.unit_name());
  }
  if (count > largest) {
    fail_read(error_number::repeat_count_too_large, source.unit_name());
  }
  return static_cast<std::int32_t>(count);
}

void start_repeat(const LineSource &source, FreeFormatState &state, ValueText &value) {
  state.repeat_remaining = repeat_count(source, value) - 1;
  value.length = 0;
  value.after_repeat_count = true;
}

// Collects one value up to its separator. False if the input ends first.
bool collect_value(LineSource &source, FreeFormatState &state, ValueText &value) {
  value.length = 0;
  value.after_repeat_count = false;
  state.line_consumed = false;
  for (;;) {
    const int c = source.peek();
    if (c == end_of_input_mark) {
      return false;
    }
    if (c == line_end_mark) {
      if (!source.finish_line()) {
        return false;
      }
      if (value.awaiting()) {
        continue;
      }
      state.line_consumed = true; // after a value and after a bare repeat count alike
      state.last_separator = Separator::blank;
      return true;
    }
    source.take();
    switch (c) {
    case ' ':
    case '\t':
      if (value.awaiting()) {
        continue;
      }
      state.last_separator = Separator::blank;
      return true;
    case ',':
      if (value.awaiting() && state.last_separator == Separator::blank) {
        state.last_separator = Separator::comma; // the comma belongs to the blanks before it
        continue;
      }
      state.last_separator = Separator::comma;
      return true;
    case '/':
      state.last_separator = Separator::slash;
      return true;
    case '*':
      start_repeat(source, state, value);
      continue;
    default:
      add_to_value(source, value, static_cast<char>(c));
      continue;
    }
  }
}

float value_of(const LineSource &source, const ValueText &value) {
  const numbers::ConvertedNumber number = numbers::convert_free_format_real(value.text());
  switch (number.status) {
  case numbers::NumberStatus::ok:
    break;
  case numbers::NumberStatus::not_a_number:
    fail_read(error_number::not_a_number, source.unit_name());
  case numbers::NumberStatus::beyond_double:
    fail_read(error_number::value_beyond_double, source.unit_name());
  case numbers::NumberStatus::beyond_float:
    fail_read(error_number::value_beyond_float, source.unit_name());
  }
  return number.value;
}

int end_of_input_met(const LineSource &source, AtEndOfFile at_end) {
  if (at_end == AtEndOfFile::end_the_run) {
    fail_at_end_of_input(source);
  }
  return end_of_file_status;
}

// Gives the item its value: the repeated one, a new one, or none (a null value, or after a
// slash). False if the input ends first.
bool fill_item(LineSource &source, FreeFormatState &state, ValueText &value, float &item) {
  if (state.repeat_remaining > 0) {
    --state.repeat_remaining;
    if (!state.repeated_is_null) {
      item = state.repeated_value;
    }
    return true;
  }
  if (!collect_value(source, state, value)) {
    return false;
  }
  state.repeated_is_null = value.length == 0;
  if (value.length > 0) {
    item = value_of(source, value);
    state.repeated_value = item;
  }
  return true;
}

bool slash_ended_the_read(const FreeFormatState &state) {
  return state.last_separator == Separator::slash && state.repeat_remaining == 0;
}

} // namespace

int read_free(int unit, std::span<float *const> items, AtEndOfFile at_end) {
  LineSource source(input_record(unit), true);
  source.settle_console_output();
  FreeFormatState state;
  ValueText value;
  for (float *const item : items) {
    if (slash_ended_the_read(state)) {
      break;
    }
    if (!fill_item(source, state, value, *item)) {
      return end_of_input_met(source, at_end);
    }
  }
  if (!state.line_consumed && !source.finish_line()) {
    return end_of_input_met(source, at_end);
  }
  return read_complete_status;
}

} // namespace recio
