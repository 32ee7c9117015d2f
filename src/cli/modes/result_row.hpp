// One row of results: a row of counts (a table's record, or a cohort's row with its
// person-years), its figures by the chosen method, and the cells and column names that write
// them. The one row path of every output that writes SMRs: the batch table, the cohort mode and
// their pooled rows. Called by the modes.
#pragma once

#include "analysis/record_results.hpp"
#include "cli/options/options.hpp"
#include "cli/tables/table_reader.hpp"
#include "cli/tables/table_writer.hpp"

#include <cstddef>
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

// Person-years of a cohort's row: the follow-up of its group (named by its labels other than
// the cause), which the rows of every cause share. group identifies that follow-up, so that a
// row pooled over causes counts it once.
struct PersonYears {
  double years = 0.0;
  std::size_t group = 0;
};

// A row of counts on its way to the output: a table's record (its labels, O and E as spelled),
// the table's name as given when the run reads several tables, and the person-years where the
// rows count them (the cohort's).
struct CountRow {
  const TableRecord &record;
  const std::string *file = nullptr;
  std::optional<PersonYears> person_years;
};

// The columns of the rows before O: the table's name (column "file") when the run reads several
// tables, the labels (a table's carried columns; a cohort's groups and cause), and person_years
// where the rows count them.
struct RowColumns {
  bool with_file = false;
  std::vector<std::string> labels;
  bool person_years = false;
};

// The cells of a row, without its end: its file and labels, its person-years, O and E, then
// its figures, or empty cells where the outcome has none (a cohort's row with E = 0).
void write_row_cells(TableWriter &writer, const CountRow &row, const Outcome &outcome,
                     const Settings &settings);

// The same, and the row's end.
void write_row(TableWriter &writer, const CountRow &row, const Outcome &outcome,
               const Settings &settings);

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

// The columns of a row: those before O, then O, E and the figures.
std::vector<Column> output_columns(const RowColumns &row_columns, const Settings &settings);

// A setting as a column name shows it: 6 significant digits, 95 for a level of 0.95.
std::string setting_text(double value);

// The name of the ratio: SMR, or SIR with --measure SIR.
std::string measure_name(const Settings &settings);

} // namespace cli
