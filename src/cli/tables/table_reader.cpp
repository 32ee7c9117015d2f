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

// A value as the reports show it: in quotes, cut after about 40 characters (UTF-8 sequences are
// kept whole), so that a runaway field does not make a runaway report.
constexpr std::size_t shown_characters = 40;

bool is_continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0U) == 0x80U; }

std::string shortened(std::string_view text) {
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!is_continuation_byte(text[i]) && characters++ == shown_characters) {
      return std::string(text.substr(0, i)) + "...";
    }
  }
  return std::string(text);
}

std::string quoted(std::string_view text) { return "\"" + shortened(text) + "\""; }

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
    : lines_(path), errors_(errors), options_(options), read_32_bit_(read_32_bit) {
  take_layout();
}

void TableReader::report(const std::string &message) {
  errors_.report(lines_.name(), record_line_, message);
}

void TableReader::end_run(const std::string &message) const {
  throw CommandLineError(lines_.name() + ":" + std::to_string(record_line_) + ": " + message);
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
    if (layout_line_ == 0) {
      take_separator(line);
    }
    SplitStatus status = split(line);
    if (status == SplitStatus::open_quote) {
      status = take_in_quoted_lines(line.size());
    }
    if (status == SplitStatus::complete) {
      return true;
    }
    if (status == SplitStatus::text_after_quote) {
      report("text after the closing quote of a field");
    }
  }
  return false;
}

SplitStatus TableReader::split(std::string_view line) {
  bytes_split_ += line.size();
  return split_fields(line, separator_, fields_, field_count_);
}

// Takes in the lines of an open quoted field, each split where the last one stopped, up to the
// limits; an open quote that is not closed within them is reported here.
SplitStatus TableReader::take_in_quoted_lines(std::size_t record_bytes) {
  std::size_t line_count = 1;
  SplitStatus status = SplitStatus::open_quote;
  std::string_view line;
  while (status == SplitStatus::open_quote) {
    if (line_count == max_quoted_lines || record_bytes > max_quoted_bytes) {
      report(std::string("a quoted field runs from here over more than ") +
             (line_count == max_quoted_lines ? "1000 lines" : "1 MiB"));
      return status;
    }
    if (!lines_.next_line(line)) {
      report("a quoted field is not closed");
      return status;
    }
    ++line_count;
    record_bytes += line.size() + 1;
    bytes_split_ += line.size();
    status = continue_quoted_field(line, separator_, fields_, field_count_);
  }
  return status;
}

// The separator and decimal mark: as the options say, else judged from the first line; a table
// separated by semicolons writes decimal commas.
void TableReader::take_separator(std::string_view line) {
  separator_ = options_.separator.value_or(detect_separator(line));
  decimal_comma_assumed_ =
      !options_.separator && !options_.decimal_comma && separator_ == Separator::semicolon;
  decimal_comma_ = options_.decimal_comma || decimal_comma_assumed_;
}

// The text of a number with its decimal mark made a point; nothing for a point in a table of
// decimal commas.
std::optional<std::string> TableReader::with_point(std::string_view text) const {
  if (!decimal_comma_) {
    return std::string(text);
  }
  if (text.find('.') != std::string_view::npos) {
    return std::nullopt;
  }
  return with_decimal_point(text);
}

std::optional<double> TableReader::number_in(std::string_view text) const {
  const auto spelled = with_point(text);
  return spelled ? parse_number(*spelled) : std::nullopt;
}

// The classic method reads the counts as the dialogue does; the exact methods as plain decimals.
std::optional<double> TableReader::count_in(std::string_view text) const {
  if (!read_32_bit_) {
    return number_in(text);
  }
  const auto spelled = with_point(text);
  return spelled ? dialogue_number(*spelled) : std::nullopt;
}

bool TableReader::is_number(std::string_view text) const {
  const auto number = number_in(text);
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
  const auto begin = fields_.begin();
  const auto end = begin + static_cast<std::ptrdiff_t>(field_count_);
  return field_count_ >= 2 &&
         std::none_of(begin, end, [this](const std::string &f) { return is_count(f); });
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
    report("expected O and E, found " + fields_text(field_count_));
  }
}

void TableReader::take_header() {
  has_header_ = true;
  layout_line_ = record_line_;
  expected_fields_ = field_count_;
  o_column_ = header_column(options_.observed_column, names_observed, true);
  e_column_ = header_column(options_.expected_column, names_expected, false);
  check_count_columns();
  for (std::size_t i = 0; i < field_count_; ++i) {
    if (i != o_column_ && i != e_column_) {
      carried_names_.push_back(fields_[i]);
    }
  }
}

// The column of O (observed) or E in the header: the one the option names, by name in any case
// or by number, else the one with a name of the count.
std::size_t TableReader::header_column(const std::string &given, bool (*named)(std::string_view),
                                       bool observed) const {
  const CountColumn &count = observed ? observed_column : expected_column;
  std::string names;
  for (std::size_t i = 0; i < field_count_; ++i) {
    names += (i == 0 ? "" : ", ") + shortened(fields_[i]);
  }
  if (!given.empty()) {
    for (std::size_t i = 0; i < field_count_; ++i) {
      if (lower_case(fields_[i]) == lower_case(given)) {
        return i;
      }
    }
    const auto number = column_number(given);
    if (!number || *number > field_count_) {
      end_run(std::string(count.option) + ": no column " + quoted(given) +
              " in the header: " + names);
    }
    return *number - 1;
  }
  std::vector<std::size_t> found;
  for (std::size_t i = 0; i < field_count_; ++i) {
    if (named(fields_[i])) {
      found.push_back(i);
    }
  }
  if (found.empty()) {
    end_run(std::string("no column named ") + count.header_names + " in the header: " + names +
            " (or name it with " + count.option + ")");
  }
  if (found.size() > 1) {
    end_run(std::string("the header names ") + count.letter + " twice, " +
            quoted(fields_[found[0]]) + " and " + quoted(fields_[found[1]]) + " (name one with " +
            count.option + ")");
  }
  return found.front();
}

void TableReader::take_layout_without_header() {
  has_header_ = false;
  layout_line_ = record_line_;
  expected_fields_ = field_count_;
  o_column_ = numbered_column(options_.observed_column, field_count_ - 2, true);
  e_column_ = numbered_column(options_.expected_column, field_count_ - 1, false);
  check_count_columns();
  check_labels_ = options_.observed_column.empty() && options_.expected_column.empty();
  for (std::size_t i = 0; i < field_count_; ++i) {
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
    end_run(std::string("without a header ") + option + " takes a column number, found " +
            quoted(given));
  }
  if (*number > field_count_) {
    end_run(std::string(option) + " " + given + ": the line has " + fields_text(field_count_));
  }
  return *number - 1;
}

void TableReader::check_count_columns() const {
  if (o_column_ == e_column_) {
    end_run("O and E cannot both be column " + std::to_string(o_column_ + 1));
  }
}

// Without a header, numbers among the labels mean that the last two fields may not be O and E
// (a column of person-years after them, or decimal commas in a comma-separated line).
bool TableReader::labels_are_not_numbers() {
  for (std::size_t i = 0; i < field_count_; ++i) {
    if (i != o_column_ && i != e_column_ && is_number(fields_[i])) {
      report("field " + std::to_string(i + 1) + " (" + quoted(fields_[i]) +
             ") is a number: name the columns with a header, or --observed/--expected");
      return false;
    }
  }
  return true;
}

std::string TableReader::not_a_number(std::string_view text, const char *count) const {
  if (decimal_comma_ && parse_number(text)) {
    return std::string("expected a number with a decimal comma for ") + count + ", found " +
           quoted(text) +
           (decimal_comma_assumed_ ? " (a table separated by ';' has decimal commas: give "
                                     "--delimiter ';' for points)"
                                   : "");
  }
  std::string message = std::string("expected a number for ") + count + ", found " + quoted(text);
  if (!decimal_comma_ && has_decimal_comma(text)) {
    message += " (write decimals with a point)";
  }
  return message;
}

bool TableReader::read_count(std::string_view text, double &value) {
  const auto number = count_in(text);
  if (!number) {
    report(not_a_number(text, "O"));
  } else if (!std::isfinite(*number)) {
    report("expected a finite number for O, found " + quoted(text));
  } else if (*number < 0.0) {
    report("O must not be negative, found " + quoted(text));
  } else if (!read_32_bit_ && *number != std::floor(*number)) {
    // The classic method takes a fraction as the dialogue does: its figures use the whole part.
    report("O must be a whole number, found " + quoted(text));
  } else if (*number > analysis::largest_count) {
    report("O must be at most 1e10, found " + quoted(text));
  } else {
    value = *number + 0.0; // a negative zero becomes 0
    return true;
  }
  return false;
}

bool TableReader::read_expected(std::string_view text, double &value) {
  const auto number = count_in(text);
  if (!number) {
    report(not_a_number(text, "E"));
  } else if (!std::isfinite(*number)) {
    report("expected a finite number for E, found " + quoted(text));
  } else if (*number <= 0.0) {
    report("E must be positive, found " + quoted(text));
  } else if (*number > analysis::largest_count) {
    report("E must be at most 1e10, found " + quoted(text));
  } else if (*number < analysis::smallest_expected) {
    report("E too small: it must be at least 1e-298, found " + quoted(text));
  } else {
    value = *number;
    return true;
  }
  return false;
}

bool TableReader::fill_record(TableRecord &record) {
  if (field_count_ != expected_fields_) {
    report("expected " + fields_text(expected_fields_) +
           (*has_header_ ? " as in the header" : " as on line " + std::to_string(layout_line_)) +
           ", found " + std::to_string(field_count_));
    return false;
  }
  // One report a line: the first problem found.
  if ((check_labels_ && !labels_are_not_numbers()) ||
      !read_count(fields_[o_column_], record.observed) ||
      !read_expected(fields_[e_column_], record.expected)) {
    return false;
  }
  record.line = record_line_;
  // Read, so spelled with a point wherever the table has decimal commas.
  record.observed_text = *with_point(fields_[o_column_]);
  record.expected_text = *with_point(fields_[e_column_]);
  record.labels.resize(carried_names_.size());
  std::size_t label = 0;
  for (std::size_t i = 0; i < field_count_; ++i) {
    if (i != o_column_ && i != e_column_) {
      record.labels[label++] = fields_[i];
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
  while (next_fields()) {
    if (fill_record(record)) {
      return true;
    }
  }
  return false;
}

} // namespace cli
