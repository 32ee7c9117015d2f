#include "cli/tables/field_rows.hpp"

#include "cli/command_line_error.hpp"
#include "cli/tables/text_number.hpp"

#include <algorithm>
#include <cctype>

namespace cli {
namespace {

bool is_skipped_line(std::string_view line) {
  const auto first = line.find_first_not_of(" \t");
  return first == std::string_view::npos || line[first] == '#';
}

// A value is shown up to this many characters, so that a runaway field does not make a runaway
// report; UTF-8 sequences are kept whole.
constexpr std::size_t shown_characters = 40;

bool is_continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0U) == 0x80U; }

} // namespace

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

std::string lower_case(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

FieldRows::FieldRows(const std::string &path, InputErrors &errors, const ReadingOptions &options)
    : lines_(path), errors_(errors), options_(options) {}

void FieldRows::report(const std::string &message) {
  errors_.report(lines_.name(), line_, message);
}

void FieldRows::end_run(const std::string &message) const {
  throw CommandLineError(lines_.name() + ":" + std::to_string(line_) + ": " + message);
}

// The next line that is neither blank nor a comment, split into fields; a quoted field that
// runs past the line end takes in the lines that follow.
bool FieldRows::next() {
  std::string_view line;
  while (lines_.next_line(line)) {
    if (is_skipped_line(line)) {
      continue;
    }
    line_ = lines_.line_number();
    if (!separator_settled_) {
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

SplitStatus FieldRows::split(std::string_view line) {
  bytes_split_ += line.size();
  return split_fields(line, separator_, fields_, count_);
}

// Takes in the lines of an open quoted field, each split where the last one stopped, up to the
// limits; an open quote that is not closed within them is reported here.
SplitStatus FieldRows::take_in_quoted_lines(std::size_t record_bytes) {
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
    status = continue_quoted_field(line, separator_, fields_, count_);
  }
  return status;
}

// The separator and decimal mark: as the options say, else judged from the line; a table
// separated by semicolons writes decimal commas.
void FieldRows::take_separator(std::string_view line) {
  separator_ = options_.separator.value_or(detect_separator(line));
  decimal_comma_assumed_ =
      !options_.separator && !options_.decimal_comma && separator_ == Separator::semicolon;
  decimal_comma_ = options_.decimal_comma || decimal_comma_assumed_;
}

std::optional<std::size_t> FieldRows::column_named(std::string_view name) const {
  const std::string wanted = lower_case(name);
  for (std::size_t i = 0; i < count_; ++i) {
    if (lower_case(fields_[i]) == wanted) {
      return i;
    }
  }
  return std::nullopt;
}

std::optional<std::string> FieldRows::with_point(std::string_view text) const {
  if (!decimal_comma_) {
    return std::string(text);
  }
  if (text.find('.') != std::string_view::npos) {
    return std::nullopt;
  }
  return with_decimal_point(text);
}

std::optional<double> FieldRows::number_in(std::string_view text) const {
  const auto spelled = with_point(text);
  return spelled ? parse_number(*spelled) : std::nullopt;
}

std::string FieldRows::not_a_number(std::string_view text, std::string_view what) const {
  if (decimal_comma_ && parse_number(text)) {
    return "expected a number with a decimal comma for " + std::string(what) + ", found " +
           quoted(text) +
           (decimal_comma_assumed_ ? " (a table separated by ';' has decimal commas: give "
                                     "--delimiter ';' for points)"
                                   : "");
  }
  std::string message = "expected a number for " + std::string(what) + ", found " + quoted(text);
  if (!decimal_comma_ && has_decimal_comma(text)) {
    message += " (write decimals with a point)";
  }
  return message;
}

} // namespace cli
