/*
 * Reads records of O and E from a delimited text table, one record per line that is neither blank
 * nor a comment. The constructor finds the layout at once. A line with any field naming O or E is
 * a header that fixes the columns; otherwise the first line with two or more fields fixes the
 * field count and is kept as the first record. next splits each later line, checks its field count
 * against the layout line and validates O and E. Each bad line is reported to InputErrors and
 * skipped.
 */
#include "cli/table_reader.hpp"

#include "cli/command_line_error.hpp"
#include "cli/exact_statistics.hpp"
#include "cli/text_number.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace cli {
namespace {

// A line is skipped when it is empty, holds only blanks and tabs, or has '#' as its first
// non-blank character.
bool is_skipped_line(std::string_view line) {
  const auto first = line.find_first_not_of(" \t");
  return first == std::string_view::npos || line[first] == '#';
}

std::string lower_case(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

bool names_observed(std::string_view name) {
  const std::string lower = lower_case(name);
  return lower == "o" || lower == "observed";
}

bool names_expected(std::string_view name) {
  const std::string lower = lower_case(name);
  return lower == "e" || lower == "expected";
}

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Skips leading blanks, tabs and plus signs, which from_chars does not accept. A text that cannot
// be parsed leaves the value at 0.
float read_float(std::string_view text) {
  const auto first = text.find_first_not_of(" \t+");
  text.remove_prefix(std::min(first, text.size()));
  float value = 0.0F;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

std::string fields_text(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " field" : " fields");
}

} // namespace

TableReader::TableReader(const std::string &path, InputErrors &errors, bool read_32_bit)
    : lines_(path), errors_(errors), read_32_bit_(read_32_bit) {
  take_layout();
}

void TableReader::report(const std::string &message) {
  errors_.report(lines_.name(), record_line_, message);
}

// The next line that is neither blank nor a comment, split into fields; a quoted field that
// runs past the line end takes in the lines that follow.
bool TableReader::next_fields() {
  std::string_view line;
  while (lines_.next_line(line)) {
    if (is_skipped_line(line)) {
      continue;
    }
    record_line_ = lines_.line_number();
    // Until the layout line is found, the separator is judged afresh on each line read; after that
    // it is kept.
    if (layout_line_ == 0) {
      separator_ = detect_separator(line);
    }
    // fields_ is reused from line to line and may hold more strings than this line has. Only the
    // first field_count_ of them belong to this line.
    SplitStatus status = split_fields(line, separator_, fields_, field_count_);
    if (status == SplitStatus::open_quote) {
      joined_.assign(line);
      // Each further line is joined with a line feed, and the whole joined text is split again. If
      // the input ends while a quote is still open, the record is reported below.
      while (status == SplitStatus::open_quote && lines_.next_line(line)) {
        joined_.push_back('\n');
        joined_.append(line);
        status = split_fields(joined_, separator_, fields_, field_count_);
      }
    }
    if (status == SplitStatus::complete) {
      return true;
    }
    // A line that cannot be split is reported, and the loop goes on to the next line.
    report(status == SplitStatus::open_quote ? "a quoted field is not closed"
                                             : "text after the closing quote of a field");
  }
  return false;
}

bool TableReader::is_header() const {
  const auto begin = fields_.begin();
  const auto end = begin + static_cast<std::ptrdiff_t>(field_count_);
  // The test ignores case and accepts only "o", "observed", "e" and "expected".
  return std::any_of(begin, end, [](const std::string &f) { return names_observed(f); }) ||
         std::any_of(begin, end, [](const std::string &f) { return names_expected(f); });
}

void TableReader::take_layout() {
  while (next_fields()) {
    if (is_header()) {
      take_header();
      return;
    }
    if (field_count_ >= 2) {
      take_layout_without_header();
      return;
    }
    // A line with fewer than two fields, before any layout, is reported and skipped. If the input
    // ends first, no layout is set and next finds no records.
    report("expected O and E, found " + fields_text(field_count_));
  }
}

void TableReader::take_header() {
  has_header_ = true;
  layout_line_ = record_line_;
  expected_fields_ = field_count_;
  std::optional<std::size_t> o_column;
  std::optional<std::size_t> e_column;
  const std::string where = lines_.name() + ":" + std::to_string(record_line_) + ": ";
  for (std::size_t i = 0; i < field_count_; ++i) {
    const bool is_o = names_observed(fields_[i]);
    const bool is_e = names_expected(fields_[i]);
    // For a field that names neither O nor E, this refers to e_column but is not used.
    std::optional<std::size_t> &column = is_o ? o_column : e_column;
    if ((is_o || is_e) && column) {
      throw CommandLineError(where + "the header names " + (is_o ? "O" : "E") + " twice");
    }
    if (is_o || is_e) {
      column = i;
    } else {
      carried_names_.push_back(fields_[i]);
    }
  }
  if (!o_column || !e_column) {
    throw CommandLineError(where + "the header names no " +
                           (o_column ? "E (expected)" : "O (observed)") + " column");
  }
  o_column_ = *o_column;
  e_column_ = *e_column;
}

void TableReader::take_layout_without_header() {
  has_header_ = false;
  layout_line_ = record_line_;
  expected_fields_ = field_count_;
  // For example, with 4 fields, O is column 2 and E column 3. Columns 0 and 1 are carried as
  // label1 and label2.
  o_column_ = field_count_ - 2;
  e_column_ = field_count_ - 1;
  for (std::size_t i = 1; i + 1 < field_count_; ++i) {
    carried_names_.push_back("label" + std::to_string(i));
  }
  // The layout line is itself a record. Its fields stay in fields_ for next to read first.
  pending_ = true;
}

bool TableReader::read_count(std::string_view text, double &value) {
  const auto number = parse_number(text);
  if (!number) {
    report("expected a number for O, found " + quoted(text));
  } else if (!std::isfinite(*number)) {
    report("expected a finite number for O, found " + quoted(text));
  } else if (*number < 0.0) {
    report("O must not be negative, found " + quoted(text));
  } else if (*number != std::floor(*number)) {
    report("O must be a whole number, found " + quoted(text));
  } else if (*number > largest_count) {
    report("O must be at most 1e10, found " + quoted(text));
  } else {
    // Adding 0.0 turns a negative zero into a positive zero.
    value = *number + 0.0; // a negative zero becomes 0
    return true;
  }
  return false;
}

bool TableReader::read_expected(std::string_view text, double &value) {
  const auto number = parse_number(text);
  if (!number) {
    std::string message = "expected a number for E, found " + quoted(text);
    if (has_decimal_comma(text)) {
      message += " (write decimals with a point)";
    }
    report(message);
  } else if (!std::isfinite(*number)) {
    report("expected a finite number for E, found " + quoted(text));
  } else if (*number <= 0.0) {
    report("E must be positive, found " + quoted(text));
  } else if (*number > largest_count) {
    report("E must be at most 1e10, found " + quoted(text));
  } else if (*number < smallest_expected) {
    // The checks run in order and only the first failure is reported: not a number, not finite,
    // not positive, above largest_count, then below smallest_expected.
    report("E too small: it must be at least 1e-298, found " + quoted(text));
  } else {
    value = *number;
    return true;
  }
  return false;
}

bool TableReader::fill_record(TableRecord &record) {
  // Every record must have exactly as many fields as the header, or as the first data line when
  // there is no header.
  if (field_count_ != expected_fields_) {
    report("expected " + fields_text(expected_fields_) +
           (*has_header_ ? " as in the header" : " as on line " + std::to_string(layout_line_)) +
           ", found " + std::to_string(field_count_));
    return false;
  }
  // One report a line: the first problem found.
  if (!read_count(fields_[o_column_], record.observed) ||
      !read_expected(fields_[e_column_], record.expected)) {
    return false;
  }
  record.line = record_line_;
  record.observed_text = fields_[o_column_];
  record.expected_text = fields_[e_column_];
  record.labels.resize(carried_names_.size());
  std::size_t label = 0;
  // Labels keep the order of their columns, skipping O and E, which matches the order of
  // carried_names_.
  for (std::size_t i = 0; i < field_count_; ++i) {
    if (i != o_column_ && i != e_column_) {
      record.labels[label++] = fields_[i];
    }
  }
  // The 32-bit copies are parsed afresh from the raw text as float, not converted from the
  // doubles.
  if (read_32_bit_) {
    record.observed_32 = read_float(fields_[o_column_]);
    record.expected_32 = read_float(fields_[e_column_]);
  }
  return true;
}

bool TableReader::next(TableRecord &record) {
  // If the held layout line fails its checks, it has already been reported, and reading goes on
  // with the following lines.
  if (pending_) {
    pending_ = false;
    if (fill_record(record)) {
      return true;
    }
  }
  while (next_fields()) {
    if (fill_record(record)) {
      return true;
    }
  }
  return false;
}

} // namespace cli
