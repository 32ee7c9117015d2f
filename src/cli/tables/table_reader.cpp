#include "cli/tables/table_reader.hpp"

#include "analysis/exact_statistics.hpp"
#include "cli/command_line_error.hpp"
#include "cli/tables/text_number.hpp"
#include "numbers/free_format_number.hpp"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>

namespace cli {
namespace {

bool names_observed(std::string_view name) {
  const std::string lower = lower_case(name);
  return lower == "o" || lower == "observed" || lower == "obs" || lower == "deaths" ||
         lower == "cases";
}

bool names_expected(std::string_view name) {
  const std::string lower = lower_case(name);
  return lower == "e" || lower == "expected" || lower == "exp";
}

// How the messages name a count column and the option that names it.
struct CountColumn {
  const char *letter;
  const char *header_names;
  const char *option;
};

constexpr CountColumn observed_column{"O", "O, observed, obs, deaths or cases", "--observed"};
constexpr CountColumn expected_column{"E", "E, expected or exp", "--expected"};

// A 1-based column number as --observed and --expected give it: digits only.
std::optional<std::size_t> column_number(std::string_view text) {
  std::size_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size() || number == 0) {
    return std::nullopt;
  }
  return number;
}

// O or E as the dialogue reads it: its free-format number, text to double to float. A value
// beyond the 32-bit range becomes the largest double of its sign, which the range checks refuse.
std::optional<double> dialogue_number(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) {
    return std::nullopt;
  }
  text = text.substr(first, text.find_last_not_of(" \t") - first + 1);
  const numbers::ConvertedNumber number = numbers::convert_free_format_real(text);
  switch (number.status) {
  case numbers::NumberStatus::ok:
    return number.value;
  case numbers::NumberStatus::not_a_number:
    break;
  case numbers::NumberStatus::beyond_double:
  case numbers::NumberStatus::beyond_float:
    return text.front() == '-' ? -DBL_MAX : DBL_MAX;
  }
  return std::nullopt;
}

std::string fields_text(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " field" : " fields");
}

} // namespace

TableReader::TableReader(const std::string &path, InputErrors &errors, bool read_32_bit,
                         const ReadingOptions &options)
    : rows_(path, errors, options), options_(options), read_32_bit_(read_32_bit) {
  take_layout();
}

// The classic method reads the counts as the dialogue does; the exact methods as plain decimals.
std::optional<double> TableReader::count_in(std::string_view text) const {
  if (!read_32_bit_) {
    return rows_.number_in(text);
  }
  const auto spelled = rows_.with_point(text);
  return spelled ? dialogue_number(*spelled) : std::nullopt;
}

bool TableReader::is_number(std::string_view text) const {
  const auto number = rows_.number_in(text);
  return number && std::isfinite(*number);
}

// A number as O and E are read: with the classic method "2d1" is one, while a label such as
// "40-49" stays a label by is_number.
bool TableReader::is_count(std::string_view text) const {
  const auto number = count_in(text);
  return number && std::isfinite(*number);
}

// A first line of two fields or more without a single number names the columns; a line such
// as "E,12,10.5" is a record whose label happens to be a column name.
bool TableReader::is_header() const {
  if (rows_.count() < 2) {
    return false;
  }
  for (std::size_t i = 0; i < rows_.count(); ++i) {
    if (is_count(rows_.field(i))) {
      return false;
    }
  }
  return true;
}

void TableReader::take_layout() {
  while (rows_.next()) {
    if (is_header()) {
      take_header();
      return;
    }
    if (rows_.count() >= 2) {
      take_layout_without_header();
      return;
    }
    rows_.report("expected O and E, found " + fields_text(rows_.count()));
  }
}

void TableReader::take_header() {
  has_header_ = true;
  rows_.settle_separator();
  layout_line_ = rows_.line();
  expected_fields_ = rows_.count();
  o_column_ = header_column(options_.observed_column, names_observed, true);
  e_column_ = header_column(options_.expected_column, names_expected, false);
  check_count_columns();
  for (std::size_t i = 0; i < rows_.count(); ++i) {
    if (i != o_column_ && i != e_column_) {
      carried_names_.push_back(rows_.field(i));
    }
  }
}

// The column of O (observed) or E in the header: the one the option names, by name in any case
// or by number, else the one with a name of the count.
std::size_t TableReader::header_column(const std::string &given, bool (*named)(std::string_view),
                                       bool observed) const {
  const CountColumn &count = observed ? observed_column : expected_column;
  std::string names;
  for (std::size_t i = 0; i < rows_.count(); ++i) {
    names += (i == 0 ? "" : ", ") + shortened(rows_.field(i));
  }
  if (!given.empty()) {
    if (const auto named_column = rows_.column_named(given)) {
      return *named_column;
    }
    const auto number = column_number(given);
    if (!number || *number > rows_.count()) {
      rows_.end_run(std::string(count.option) + ": no column " + quoted(given) +
                    " in the header: " + names);
    }
    return *number - 1;
  }
  std::vector<std::size_t> found;
  for (std::size_t i = 0; i < rows_.count(); ++i) {
    if (named(rows_.field(i))) {
      found.push_back(i);
    }
  }
  if (found.empty()) {
    rows_.end_run(std::string("no column named ") + count.header_names +
                  " in the header: " + names + " (or name it with " + count.option + ")");
  }
  if (found.size() > 1) {
    rows_.end_run(std::string("the header names ") + count.letter + " twice, " +
                  quoted(rows_.field(found[0])) + " and " + quoted(rows_.field(found[1])) +
                  " (name one with " + count.option + ")");
  }
  return found.front();
}

void TableReader::take_layout_without_header() {
  has_header_ = false;
  rows_.settle_separator();
  layout_line_ = rows_.line();
  expected_fields_ = rows_.count();
  o_column_ = numbered_column(options_.observed_column, rows_.count() - 2, true);
  e_column_ = numbered_column(options_.expected_column, rows_.count() - 1, false);
  check_count_columns();
  check_labels_ = options_.observed_column.empty() && options_.expected_column.empty();
  for (std::size_t i = 0; i < rows_.count(); ++i) {
    if (i != o_column_ && i != e_column_) {
      carried_names_.push_back("label" + std::to_string(carried_names_.size() + 1));
    }
  }
  pending_ = true;
}

// Without a header, the options name the columns of O and E by number; the last two by default.
std::size_t TableReader::numbered_column(const std::string &given, std::size_t default_column,
                                         bool observed) const {
  if (given.empty()) {
    return default_column;
  }
  const char *option = (observed ? observed_column : expected_column).option;
  const auto number = column_number(given);
  if (!number) {
    rows_.end_run(std::string("without a header ") + option + " takes a column number, found " +
                  quoted(given));
  }
  if (*number > rows_.count()) {
    rows_.end_run(std::string(option) + " " + given + ": the line has " +
                  fields_text(rows_.count()));
  }
  return *number - 1;
}

void TableReader::check_count_columns() const {
  if (o_column_ == e_column_) {
    rows_.end_run("O and E cannot both be column " + std::to_string(o_column_ + 1));
  }
}

// Without a header, numbers among the labels mean that the last two fields may not be O and E
// (a column of person-years after them, or decimal commas in a comma-separated line).
bool TableReader::labels_are_not_numbers() {
  for (std::size_t i = 0; i < rows_.count(); ++i) {
    if (i != o_column_ && i != e_column_ && is_number(rows_.field(i))) {
      rows_.report("field " + std::to_string(i + 1) + " (" + quoted(rows_.field(i)) +
                   ") is a number: name the columns with a header, or --observed/--expected");
      return false;
    }
  }
  return true;
}

bool TableReader::read_count(std::string_view text, double &value) {
  const auto number = count_in(text);
  if (!number) {
    rows_.report(rows_.not_a_number(text, "O"));
  } else if (!std::isfinite(*number)) {
    rows_.report("expected a finite number for O, found " + quoted(text));
  } else if (*number < 0.0) {
    rows_.report("O must not be negative, found " + quoted(text));
  } else if (!read_32_bit_ && *number != std::floor(*number)) {
    // The classic method takes a fraction as the dialogue does: its figures use the whole part.
    rows_.report("O must be a whole number, found " + quoted(text));
  } else if (*number > analysis::largest_count) {
    rows_.report("O must be at most 1e10, found " + quoted(text));
  } else {
    value = *number + 0.0; // a negative zero becomes 0
    return true;
  }
  return false;
}

bool TableReader::read_expected(std::string_view text, double &value) {
  const auto number = count_in(text);
  if (!number) {
    rows_.report(rows_.not_a_number(text, "E"));
  } else if (!std::isfinite(*number)) {
    rows_.report("expected a finite number for E, found " + quoted(text));
  } else if (*number <= 0.0) {
    rows_.report("E must be positive, found " + quoted(text));
  } else if (*number > analysis::largest_count) {
    rows_.report("E must be at most 1e10, found " + quoted(text));
  } else if (*number < analysis::smallest_expected) {
    rows_.report("E too small: it must be at least 1e-298, found " + quoted(text));
  } else {
    value = *number;
    return true;
  }
  return false;
}

bool TableReader::fill_record(TableRecord &record) {
  if (rows_.count() != expected_fields_) {
    rows_.report(
        "expected " + fields_text(expected_fields_) +
        (*has_header_ ? " as in the header" : " as on line " + std::to_string(layout_line_)) +
        ", found " + std::to_string(rows_.count()));
    return false;
  }
  // One report a line: the first problem found.
  if ((check_labels_ && !labels_are_not_numbers()) ||
      !read_count(rows_.field(o_column_), record.observed) ||
      !read_expected(rows_.field(e_column_), record.expected)) {
    return false;
  }
  record.line = rows_.line();
  // Read, so spelled with a point wherever the table has decimal commas.
  record.observed_text = *rows_.with_point(rows_.field(o_column_));
  record.expected_text = *rows_.with_point(rows_.field(e_column_));
  record.labels.resize(carried_names_.size());
  std::size_t label = 0;
  for (std::size_t i = 0; i < rows_.count(); ++i) {
    if (i != o_column_ && i != e_column_) {
      record.labels[label++] = rows_.field(i);
    }
  }
  if (read_32_bit_) {
    record.observed_32 = static_cast<float>(record.observed); // read as 32-bit reals already
    record.expected_32 = static_cast<float>(record.expected);
  }
  return true;
}

bool TableReader::next(TableRecord &record) {
  if (pending_) {
    pending_ = false;
    if (fill_record(record)) {
      return true;
    }
  }
  while (rows_.next()) {
    if (fill_record(record)) {
      return true;
    }
  }
  return false;
}

} // namespace cli
