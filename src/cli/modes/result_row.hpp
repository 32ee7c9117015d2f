// One row of results: a record's figures by the chosen method, and the cells and column names
// that write them. The one row path of every output that writes SMRs: the batch table, its
// pooled rows and the cohort mode. Called by the modes.
#pragma once

#include "analysis/record_results.hpp"
#include "cli/options/options.hpp"
#include "cli/tables/table_reader.hpp"
#include "cli/tables/table_writer.hpp"

#include <optional>
#include <string>
#include <vector>

namespace cli {

struct Outcome {
  analysis::RecordResults results;
  std::string fault; // why the record could not be evaluated; empty when it was
};

// The exact figures of O and E; a fault in place of them when they cannot be computed.
Outcome exact_outcome(double observed, double expected, const analysis::StudyDesign &design);

// A record's figures by the method the settings choose.
Outcome evaluate(const TableRecord &record, const Settings &settings);

// A figure some rows have: its number, or a missing cell.
void write_optional(TableWriter &writer, const std::optional<double> &value);

// The cells of a row, without its end: file is the table's name as given, or nothing when the
// run reads a single table.
void write_row_cells(TableWriter &writer, const std::string *file, const TableRecord &record,
                     const analysis::RecordResults &results, const Settings &settings);

// The same, and the row's end.
void write_row(TableWriter &writer, const std::string *file, const TableRecord &record,
               const analysis::RecordResults &results, const Settings &settings);

// The figures' cells, after a row's labels, O and E (the row's end left to the caller).
void write_figure_cells(TableWriter &writer, const analysis::RecordResults &results,
                        const Settings &settings);

// As many empty cells, for a row without figures.
void write_no_figure_cells(TableWriter &writer, const Settings &settings);

// The names of the figures' columns, after O and E: SMR, lower_95, ..., power_exact_z1.64_smr2.
std::vector<std::string> figure_names(const Settings &settings);

// The names of the columns from O on, as write_row_cells fills them.
std::vector<std::string> result_names(const Settings &settings);

// The name of the column that says which table a row comes from, when there are several.
inline constexpr const char *file_column = "file";

// The columns of a row: file (with several tables), the carried ones, then the figures.
std::vector<Column> output_columns(bool with_file, const std::vector<std::string> &carried,
                                   const Settings &settings);

// A setting as a column name shows it: 6 significant digits, 95 for a level of 0.95.
std::string setting_text(double value);

// The name of the ratio's column: SMR, or SIR with --measure SIR.
std::string measure_name(const Settings &settings);

} // namespace cli
