// Reads a table as rows of fields, one row at a time: the lines of a file or of standard input
// (line_reader), blank and "#" comment lines skipped, each line split into fields at the
// table's separator (field_splitter), a quoted field taking in the lines it runs over, and the
// numbers of the fields read with the table's decimal mark. The separator and decimal mark are
// as the reading options say, else judged from the rows until the reader's caller settles
// them. Rows whose quoting is broken are reported to InputErrors and skipped. Called by the
// readers of the batch table, the cohort roster and the reference rates.
#pragma once

#include "cli/options/reading_options.hpp"
#include "cli/tables/errors/input_errors.hpp"
#include "cli/tables/field_splitter.hpp"
#include "cli/tables/line_reader.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// A quoted field may run over this many lines, or this many bytes, at most.
inline constexpr std::size_t max_quoted_lines = 1000;
inline constexpr std::size_t max_quoted_bytes = std::size_t{1} << 20;

// A value as the reports show it: cut after about 40 characters with "..."; quoted, in quotes.
std::string shortened(std::string_view text);
std::string quoted(std::string_view text);

// The text in lower case (ASCII), as column names are compared.
std::string lower_case(std::string_view text);

class FieldRows {
public:
  // Opens the table. Throws CommandLineError when it cannot be opened.
  FieldRows(const std::string &path, InputErrors &errors, const ReadingOptions &options);

  // The next row that is neither blank nor a comment; false at the end of the table.
  bool next();

  // Keeps the separator judged from the current row for the rest of the table.
  void settle_separator() { separator_settled_ = true; }

  std::size_t count() const { return count_; }
  const std::string &field(std::size_t column) const { return fields_[column]; }
  std::size_t line() const { return line_; } // where the current row starts

  // The column of the current row whose field is the name, in any case; none when no field is.
  std::optional<std::size_t> column_named(std::string_view name) const;

  // The text of a number with its decimal mark made a point; nothing for a point in a table of
  // decimal commas.
  std::optional<std::string> with_point(std::string_view text) const;
  // The number the text spells with the table's decimal mark.
  std::optional<double> number_in(std::string_view text) const;
  // The report for a text that is not a number for `what`, with a hint on the decimal mark.
  std::string not_a_number(std::string_view text, std::string_view what) const;

  // Reports the message for the current row's line.
  void report(const std::string &message);
  // Ends the run with the message for the current row's line.
  [[noreturn]] void end_run(const std::string &message) const;

  const LineReader &lines() const { return lines_; }
  // The bytes handed to the field splitter so far: the work of reading, linear in the input.
  std::uint64_t bytes_split() const { return bytes_split_; }

private:
  void take_separator(std::string_view line);
  SplitStatus split(std::string_view line);
  SplitStatus take_in_quoted_lines(std::size_t record_bytes);

  LineReader lines_;
  InputErrors &errors_;
  ReadingOptions options_;
  Separator separator_ = Separator::blanks;
  bool separator_settled_ = false;
  bool decimal_comma_ = false;
  bool decimal_comma_assumed_ = false; // from the semicolons, not from --decimal-comma
  std::vector<std::string> fields_;
  std::size_t count_ = 0;
  std::size_t line_ = 0;
  std::uint64_t bytes_split_ = 0;
};

} // namespace cli
