// Writes a table as CSV (RFC 4180 quoting), TSV or aligned text (tab, line end and backslash in
// a cell escaped as \t, \n, \r and \\), with LF line ends. In CSV and TSV a cell the table
// reader would misread (one that would start a "#" comment line, opens with a quote or has
// blanks around it) is quoted. Cells are labels, computed numbers in a NumberStyle, numbers as
// the input spelled them, or missing (empty; "-" in text). Used by every mode of the command
// line.
#pragma once

#include "cli/files/output_file.hpp"
#include "cli/tables/text_number.hpp"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

enum class TableFormat { csv, tsv, text };

struct Column {
  std::string name;
  bool numeric = true; // numbers align right in text, labels left
};

class TableWriter {
public:
  TableWriter(OutputFile &output, TableFormat format, NumberStyle numbers);

  void header(const std::vector<Column> &columns);

  void label(std::string_view text);
  void number(double value);
  void number_as_given(std::string_view text); // a number as the input spelled it
  void missing();
  void end_row();

  // Writes what is held. Call once at the end.
  void finish();

private:
  void cell(std::string_view text);
  void flush_if_full();
  void settle_text_widths();
  void write_text_row(const std::vector<std::string> &cells);

  OutputFile &output_;
  TableFormat format_;
  NumberStyle numbers_;
  std::vector<Column> columns_;
  std::string pending_; // bytes not yet written
  std::size_t cell_in_row_ = 0;
  bool row_blank_so_far_ = true; // only blanks on the current line yet
  std::string scratch_;
  // Text: the first rows are held back until the column widths are known.
  std::vector<std::vector<std::string>> held_rows_;
  std::vector<std::string> row_cells_;
  std::vector<std::size_t> widths_;
  bool widths_settled_ = false;
};

} // namespace cli
