// Reads the records of one batch table, a file or standard input, one at a time: the separator
// and an optional header line are recognised at the start (or given by the reading options),
// then each line gives the counts O and E and the labels carried to the output. Lines that are
// not valid records are reported to InputErrors with their line number and skipped; a table
// whose columns cannot be told ends the run. Called by the batch table.
#pragma once

#include "cli/options/reading_options.hpp"
#include "cli/tables/errors/input_errors.hpp"
#include "cli/tables/field_rows.hpp"
#include "cli/tables/line_reader.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

struct TableRecord {
  std::size_t line = 0;            // where the record starts
  std::vector<std::string> labels; // the carried fields, in the order of the columns
  double observed = 0.0;           // O, a whole number
  double expected = 0.0;           // E > 0
  float observed_32 = 0.0F;        // O and E as the dialogue reads them, for the classic method
  float expected_32 = 0.0F;
  std::string observed_text; // O and E as the table spells them, a decimal comma made a point
  std::string expected_text;
};

class TableReader {
public:
  // Opens the table and reads up to its first record, so that the carried columns are known.
  // With read_32_bit (the classic method), O and E are read as the dialogue reads them: its
  // free-format numbers ("2d1", "1.5-3"), text to double to float, a fraction of O taken.
  TableReader(const std::string &path, InputErrors &errors, bool read_32_bit,
              const ReadingOptions &options = {});

  // Names of the carried columns: from the header, or label1, label2, ... without one.
  const std::vector<std::string> &carried_names() const { return carried_names_; }

  // The next valid record; false at the end of the table.
  bool next(TableRecord &record);

  const LineReader &lines() const { return rows_.lines(); }

  // The bytes handed to the field splitter so far: the work of reading, linear in the input.
  std::uint64_t bytes_split() const { return rows_.bytes_split(); }

private:
  void take_layout();
  bool is_number(std::string_view text) const;
  bool is_count(std::string_view text) const;
  std::optional<double> count_in(std::string_view text) const;
  bool is_header() const;
  void take_header();
  std::size_t header_column(const std::string &given, bool (*named)(std::string_view),
                            bool observed) const;
  void take_layout_without_header();
  std::size_t numbered_column(const std::string &given, std::size_t default_column,
                              bool observed) const;
  void check_count_columns() const;
  bool labels_are_not_numbers();
  bool fill_record(TableRecord &record);
  bool read_count(std::string_view text, double &value);
  bool read_expected(std::string_view text, double &value);

  FieldRows rows_;
  bool pending_ = false; // the fields hold a record not yet returned
  std::optional<bool> has_header_;
  std::size_t expected_fields_ = 0;
  std::size_t o_column_ = 0;
  std::size_t e_column_ = 0;
  std::size_t layout_line_ = 0; // the header's line, or the first record's
  std::vector<std::string> carried_names_;
  ReadingOptions options_;
  bool check_labels_ = false; // no header and no column options: labels are no numbers
  bool read_32_bit_;
};

} // namespace cli
