/*
 * Reads free-format reals from one unit into float items. read_free builds a line source for the
 * unit, then fills each item either from a pending repeat or by collecting the next value's text
 * and converting it. FreeFormatState carries the repeat count, the repeated value or null, the
 * last separator and whether the line was consumed from item to item. A slash with no repeat
 * pending stops the filling. The last line is finished unless already consumed. Input that ends
 * early either ends the run or returns end_of_file_status, as at_end chooses.
 */
#include "recio/input/read_free.hpp"

#include "numbers/free_format_number.hpp"
#include "recio/input/free_format_values.hpp"
#include "recio/input/line_source.hpp"
#include "recio/run/runtime_error.hpp"

namespace recio {
namespace {

[[noreturn]] void fail_at_end_of_input(const LineSource &source) {
  fail_read(error_number::end_of_file, source.unit_name());
}

// Only the ok status yields a value; each other status ends the run through fail_read with its own
// error number.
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
  // A pending repeat is served before any new text is read. A repeated null still uses up one
  // count but leaves the item unchanged.
  if (state.repeat_remaining > 0) {
    --state.repeat_remaining;
    if (!state.repeated_is_null) {
      item = state.repeated_value;
    }
    return true;
  }
  const CollectedValue collected = collect_value(source, state, value);
  if (collected.outcome == Collected::end_of_input) {
    return false;
  }
  if (collected.outcome == Collected::malformed) {
    fail_read(collected.fault, source.unit_name());
  }
  // Records null-ness and the value so that later repeats copy the same thing; an empty value text
  // is the null value.
  state.repeated_is_null = value.length == 0;
  if (value.length > 0) {
    item = value_of(source, value);
    state.repeated_value = item;
  }
  return true;
}

// A slash does not end the read while repeats are pending: those still fill items first.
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
  // If collecting already consumed the line, finishing it again would pass over a further line.
  if (!state.line_consumed && !source.finish_line()) {
    return end_of_input_met(source, at_end);
  }
  return read_complete_status;
}

} // namespace recio
