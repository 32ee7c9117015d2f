// The values of free-format input, as text: where each begins and ends on the lines of a line
// source.
//
// Owns the free-format syntax around the numbers: blanks, tabs, commas and line ends as
// separators, the comma that belongs to the blanks before it, null values, the slash and the
// repeat count "r*". Called by read_free, which fills its items from the values, and by the
// look-ahead scan, which reads the leading values of each line of a file; both turn a value's
// text into a number through numbers/free_format_number.
#pragma once

#include "recio/input/line_source.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace recio {

inline constexpr std::size_t max_value_text = 520;

// What ended the value before: blank, comma or slash.
enum class Separator { blank, comma, slash };

// Where values may be looked for: on the following lines too (a read waits for further lines
// until its items have values), or on the current line only.
enum class ValueLines { span_lines, current_line };

// The state of one run of values: a read, or one line of the look-ahead scan.
struct FreeFormatState {
  Separator last_separator = Separator::comma;
  std::int32_t repeat_remaining = 0;
  bool line_consumed = false; // the last value was ended by a line end, already passed
  bool repeated_is_null = true;
  float repeated_value = 0.0F;
  ValueLines lines = ValueLines::span_lines;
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

// How collecting a value ended.
enum class Collected {
  value,        // a value up to its separator (empty: a null value)
  line_ended,   // ValueLines::current_line only: the line ended before a value; it is passed
  end_of_input, // the input ended first
  malformed,    // the text cannot be a value: its report number is in `fault`
};

struct CollectedValue {
  Collected outcome = Collected::value;
  int fault = 0; // the report number of a malformed value
};

// Collects one value up to its separator into `value`. A repeat count "r*" before it starts a
// repeat in `state` (repeat_remaining is r - 1); a malformed repeat count, a value that begins
// a string or a pair, and a value longer than any number are malformed. The separator is taken;
// a line end that ends the value is passed and noted in state.line_consumed.
CollectedValue collect_value(LineSource &source, FreeFormatState &state, ValueText &value);

} // namespace recio
